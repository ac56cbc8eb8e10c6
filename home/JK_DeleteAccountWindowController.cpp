/*
 * Shows the terms of deleting an account and hands the user's decision to callbacks; it deletes
 * nothing itself. The one piece of state is m_isSelect: click and selectClick change it, and paint
 * derives from it the look of the box and whether the go-on button is enabled. A change to the
 * flag therefore has to be followed by paint, or the screen and the state drift apart.
 */
#include "home/JK_DeleteAccountWindowController.h"

#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/WidgetFactory.h"
#include "core/WindowKeys.h"
#include "platform/AccessibleCheckBox.h"
#include "platform/WidgetStyle.h"

#include <QLabel>
#include <QPushButton>

namespace {

// The picture "选中": a white tick for the ticked box.
const QString kTickPicture = QStringLiteral(":/images/home/checked.png");

QColor lightGrey() {
    return QColor(Qt::lightGray);
}

} // namespace

JK_DeleteAccountWindowController::JK_DeleteAccountWindowController(QObject* parent)
    : BaseWindowController(parent) {
}

void JK_DeleteAccountWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    setupUI();
}

void JK_DeleteAccountWindowController::setupUI() {
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("注销账号"));
    w->setFixedSize(defaultWindowSize());
    QLabel* title = WidgetFactory::label(w, QStringLiteral("注销账号须知"), 18, QStringLiteral("#333333"),
                                         Qt::AlignCenter);
    title->setGeometry(0, 20, w->width(), 30);
    m_termsLabel = WidgetFactory::label(
        w,
        QStringLiteral(
            "注销后，账号下的全部信息将被删除且无法恢复，包括账号资料、孩子信息、课程记录、课后点评和"
            "测评结果。正在上课时不能注销账号。注销后可以使用同一手机号重新注册，但原有信息不会恢复。"),
        14, QStringLiteral("#666666"), Qt::AlignLeft | Qt::AlignTop);
    // Without wrapping, the long text would run on one line and be cut off at the label's 368
    // pixels.
    m_termsLabel->setWordWrap(true);
    m_termsLabel->setGeometry(36, 66, w->width() - 72, 120);

    m_selectBtn = new QPushButton(w);
    m_selectBtn->setCursor(Qt::PointingHandCursor);
    m_selectBtn->setAccessibleName(QStringLiteral("我已阅读并同意注销须知"));
    m_selectBtn->setIconSize(QSize(12, 12));
    m_selectBtn->setGeometry(36, 204, 16, 16);
    AccessibleCheckBox::expose(m_selectBtn);
    connect(m_selectBtn, &QPushButton::clicked, this, &JK_DeleteAccountWindowController::selectClick);
    QLabel* agree = WidgetFactory::label(w, QStringLiteral("我已阅读并同意注销须知"), 14);
    agree->setGeometry(60, 200, 300, 24);

    m_cancelBtn = new QPushButton(w);
    m_cancelBtn->setCursor(Qt::PointingHandCursor);
    m_cancelBtn->setText(QStringLiteral("取消"));
    m_cancelBtn->setAccessibleName(QStringLiteral("取消"));
    NSButton::setBackGroundColor(m_cancelBtn, Qt::white,
                                 NSColor::colorWithHexString(QStringLiteral("#D9D9D9")), 0.5, 2);
    m_cancelBtn->setGeometry(60, 256, 140, 36);
    connect(m_cancelBtn, &QPushButton::clicked, this, &JK_DeleteAccountWindowController::cancelClick);

    m_sureBtn = new QPushButton(w);
    m_sureBtn->setCursor(Qt::PointingHandCursor);
    m_sureBtn->setText(QStringLiteral("继续注销"));
    m_sureBtn->setAccessibleName(QStringLiteral("继续注销"));
    WidgetStyle::set(m_sureBtn, QStringLiteral("color"), QStringLiteral("white"));
    m_sureBtn->setGeometry(240, 256, 140, 36);
    connect(m_sureBtn, &QPushButton::clicked, this, &JK_DeleteAccountWindowController::sureClick);
    // Return goes on (once the terms are ticked), Escape cancels.
    WindowKeys::setDefaultButton(w, m_sureBtn);
    WindowKeys::setCancelButton(w, m_cancelBtn);
    // Comes last because it touches both the box and the go-on button. m_isSelect is false at
    // first, so the button starts disabled and grey.
    paint();
}

void JK_DeleteAccountWindowController::click() {
    m_isSelect = false;
    // The returned window is not used; the call is made for its effect, ahead of paint, which
    // needs the buttons that setupUI creates.
    window();
    paint();
}

void JK_DeleteAccountWindowController::selectClick() {
    m_isSelect = !m_isSelect;
    paint();
}

void JK_DeleteAccountWindowController::paint() {
    NSButton::setBackGroundColor(m_selectBtn,
                                 m_isSelect ? NSColor::colorWithHexString(QStringLiteral("#4DC975"))
                                            : NSColor::colorWithHexString(QStringLiteral("#E9E9E9")),
                                 2);
    // An empty icon takes the tick away again when the box is cleared.
    m_selectBtn->setIcon(m_isSelect ? QIcon(kTickPicture) : QIcon());
    // The checked state is copied from m_isSelect and not read back, so the flag stays the one
    // that decides.
    m_selectBtn->setChecked(m_isSelect);
    m_sureBtn->setEnabled(m_isSelect);
    NSButton::setBackGroundColor(
        m_sureBtn, m_isSelect ? NSColor::colorWithHexString(QStringLiteral("#4DC975")) : lightGrey(), 2);
}

void JK_DeleteAccountWindowController::sureClick() {
    // The flag is tested again because this method is public and can be called without the button,
    // whose disabled state would then not hold it back. With no callback set, nothing happens and
    // the window stays.
    if (sureClickAction && m_isSelect) {
        // The window is still up while the callback runs, and orderOut is called on this object
        // afterwards, so the callback must not delete the controller directly; deleteLater is
        // fine.
        sureClickAction();
        orderOut();
    }
}

void JK_DeleteAccountWindowController::cancelClick() {
    // The same order and rule as in sureClick, but the box plays no part. Without a callback the
    // window stays open.
    if (cancelClickAction) {
        cancelClickAction();
        orderOut();
    }
}
