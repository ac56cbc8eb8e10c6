/*
 * Builds a small frameless dialog once, when its window loads, and fills in its question later.
 * Both text setters store their value at once but post the label change to the event loop, where
 * applyText first makes sure the window and its label exist. A button press runs the matching
 * callback and then hides the dialog; without a callback the press does nothing and the dialog
 * stays up.
 */
#include "home/JK_loginOutAlertWindowController.h"

#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/WidgetFactory.h"
#include "core/WindowKeys.h"

#include <QLabel>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

JK_loginOutAlertWindowController::JK_loginOutAlertWindowController(QObject* parent)
    : BaseWindowController(parent) {
}

// The default branch also serves 0, the value m_type starts with, and 2.
QString JK_loginOutAlertWindowController::questionForType(qint64 type) {
    switch (type) {
    case 1:
        return QStringLiteral("是否退出登录？");
    case 3:
        return QStringLiteral("是否确定注销账号？");
    case 4:
        return QStringLiteral("是否确定退出共享？");
    default:
        return QStringLiteral("是否确定退出当前账号，并使用其他账号登录？");
    }
}

void JK_loginOutAlertWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    setupUI();
}

void JK_loginOutAlertWindowController::setupUI() {
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("提示"));
    // Changing window flags hides a widget that is already showing, so this belongs in the setup
    // at load.
    w->setWindowFlag(Qt::FramelessWindowHint);
    // The size has to be settled before the outline is taken from w->rect(). As it stays fixed,
    // the mask, which doesn't follow a resize, keeps fitting.
    w->setFixedSize(defaultWindowSize());
    // The content is clipped to a rounded rectangle of radius 10.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(w->rect()), 10, 10);
    w->setMask(QRegion(outline.toFillPolygon().toPolygon()));
    // Starts empty; applyText supplies the words.
    m_textLabel = WidgetFactory::label(w, QString(), 16, QStringLiteral("#333333"), Qt::AlignCenter);
    m_textLabel->setWordWrap(true);
    m_textLabel->setGeometry(24, 30, 312, 70);

    m_cancelBtn = new QPushButton(w);
    m_cancelBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setTitleColor(m_cancelBtn, NSColor::colorWithHexString(QStringLiteral("#666666")),
                            NSColor::colorWithHexString(QStringLiteral("#F0F0F0")), QStringLiteral("取消"),
                            15, 14);
    m_cancelBtn->setAccessibleName(QStringLiteral("取消"));
    m_cancelBtn->setGeometry(40, 122, 130, 34);
    connect(m_cancelBtn, &QPushButton::clicked, this, &JK_loginOutAlertWindowController::cancelClick);

    m_sureBtn = new QPushButton(w);
    m_sureBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setTitleColor(m_sureBtn, Qt::white, NSColor::colorWithHexString(QStringLiteral("#4DC975")),
                            QStringLiteral("确认"), 15, 14);
    m_sureBtn->setAccessibleName(QStringLiteral("确认"));
    m_sureBtn->setGeometry(190, 122, 130, 34);
    connect(m_sureBtn, &QPushButton::clicked, this, &JK_loginOutAlertWindowController::sureClick);
    WindowKeys::setDefaultButton(w, m_sureBtn);
    WindowKeys::setCancelButton(w, m_cancelBtn);
}

void JK_loginOutAlertWindowController::setType(qint64 type) {
    m_type = type;
    QPointer<JK_loginOutAlertWindowController> self(this);
    // The type is captured by value, so each call shows its own question even if m_type changes
    // before the timer fires. With setType(1) followed by setContent in the same turn, the free
    // text is applied last and stays.
    QTimer::singleShot(0, this, [self, type] {
        if (!self) {
            return;
        }
        // Has to come before the button changes: it loads the window, and until then m_sureBtn and
        // m_cancelBtn are null.
        self->applyText(questionForType(type));
        if (type == 4) {
            self->m_sureBtn->setText(QStringLiteral("确认"));
            self->m_sureBtn->setAccessibleName(QStringLiteral("确认"));
            self->m_cancelBtn->setText(QStringLiteral("取消"));
            self->m_cancelBtn->setAccessibleName(QStringLiteral("取消"));
        }
    });
}

// content() returns the new text at once, while the label still shows the old one until the next
// turn. The stored type is left as it was.
void JK_loginOutAlertWindowController::setContent(const QString& content) {
    m_content = content;
    QPointer<JK_loginOutAlertWindowController> self(this);
    QTimer::singleShot(0, this, [self, content] {
        if (self) {
            self->applyText(content);
        }
    });
}

void JK_loginOutAlertWindowController::applyText(const QString& text) {
    window(); // the text may come before anything loaded the window
    m_textLabel->setText(text);
}

void JK_loginOutAlertWindowController::sureClick() {
    if (sureClickAction) {
        // The callback must leave this dialog alive, since orderOut() is called on it afterwards.
        // The same holds for cancelling.
        sureClickAction();
        orderOut();
    }
}

void JK_loginOutAlertWindowController::cancelClick() {
    if (cancelClickAction) {
        cancelClickAction();
        orderOut();
    }
}
