/*
 * Shows one short text with a confirm button and, for type 1, a cancel button beside it. The text
 * and type are only stored when set. A queued applyTitle then turns them into label text, colours,
 * button positions and keyboard shortcuts, loading the window if need be. Button clicks and a
 * close from the window system both end in clickAction, which decides what happens next.
 */
#include "classroom/JK_AlertWindowController.h"

#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/WidgetFactory.h"
#include "core/WindowKeys.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 30;
constexpr int kButtonTop = 95;
} // namespace

JK_AlertWindowController::JK_AlertWindowController(QObject* parent) : BaseWindowController(parent) {
}

void JK_AlertWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    setupUI();
}

void JK_AlertWindowController::setupUI() {
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("提示"));
    w->setFixedSize(defaultWindowSize());
    m_textLabel = WidgetFactory::label(w, QString(), 15, QStringLiteral("#333333"), Qt::AlignCenter);
    m_textLabel->setWordWrap(true);
    m_textLabel->setGeometry(20, 25, 260, 55);

    m_sureBtn = new QPushButton(w);
    m_sureBtn->setCursor(Qt::PointingHandCursor);
    m_sureBtn->setText(QStringLiteral("确定"));
    m_sureBtn->setAccessibleName(QStringLiteral("确定"));
    connect(m_sureBtn, &QPushButton::clicked, this, &JK_AlertWindowController::sureClick);

    m_cancelBtn = new QPushButton(w);
    m_cancelBtn->setCursor(Qt::PointingHandCursor);
    m_cancelBtn->setText(QStringLiteral("取消"));
    m_cancelBtn->setAccessibleName(QStringLiteral("取消"));
    // Hidden until applyTitle finds type 1, so an alert starts as a notice.
    m_cancelBtn->hide();
    connect(m_cancelBtn, &QPushButton::clicked, this, &JK_AlertWindowController::cancelClick);
    placeButtons();
}

void JK_AlertWindowController::setTitle(const QString& title) {
    m_title = title;
    // Text and type are read when the queued call runs, so a setType made after setTitle in the
    // same turn still counts. Two calls in one turn queue two passes, and both apply the last
    // text.
    QPointer<JK_AlertWindowController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->applyTitle();
        }
    });
}

void JK_AlertWindowController::applyTitle() {
    window(); // the title may come before anything loaded the window
    m_textLabel->setText(m_title);
    const bool confirmation = m_type == 1;
    const QColor fill =
        NSColor::colorWithHexString(confirmation ? QStringLiteral("#fddd3c") : QStringLiteral("#4DC975"));
    NSButton::setTitleColor(m_sureBtn, Qt::white, fill, QStringLiteral("确定"), 4, 13);
    m_sureBtn->setAccessibleName(QStringLiteral("确定"));
    if (confirmation) {
        NSButton::setTitleColor(m_cancelBtn, Qt::white, fill, QStringLiteral("取消"), 4, 13);
        m_cancelBtn->setAccessibleName(QStringLiteral("取消"));
    }
    m_cancelBtn->setVisible(confirmation);
    // The window is 300 wide, so its centre is 150. In a confirmation the confirm button spans 150
    // - 45 - 40 = 65 to 145 and the cancel button 155 to 235, leaving a gap of 10. Alone, the
    // confirm button spans 110 to 190.
    m_sureBtnCenterConstant = confirmation ? -45 : 0;
    placeButtons();
    // Return confirms; Escape is the way out the window shows, as its window manager's close is.
    WindowKeys::setDefaultButton(window(), m_sureBtn);
    // A notice hides its cancel button, so Escape goes to the confirm button there.
    WindowKeys::setCancelButton(window(), confirmation ? m_cancelBtn : m_sureBtn);
}

void JK_AlertWindowController::placeButtons() {
    const int centre = defaultWindowSize().width() / 2;
    m_sureBtn->setGeometry(centre + m_sureBtnCenterConstant - kButtonWidth / 2, kButtonTop, kButtonWidth,
                           kButtonHeight);
    m_cancelBtn->setGeometry(centre + 45 - kButtonWidth / 2, kButtonTop, kButtonWidth, kButtonHeight);
}

void JK_AlertWindowController::sureClick() {
    if (clickAction) {
        clickAction(1);
    }
}

void JK_AlertWindowController::cancelClick() {
    if (clickAction) {
        clickAction(0);
    }
}

bool JK_AlertWindowController::eventFilter(QObject* watched, QEvent* event) {
    // A close made by the program is not spontaneous and passes through to the base class. The
    // loaded check comes before window(), because window() would load the window just to compare
    // it.
    if (event->type() == QEvent::Close && event->spontaneous() && isWindowLoaded() && watched == window()) {
        event->ignore();
        const qint64 answer = m_type == 1 ? 0 : 1;
        QPointer<JK_AlertWindowController> self(this);
        // The answer is fixed now but delivered on the next turn, so clickAction, which may close
        // the window, does not run inside the handling of this close event.
        QTimer::singleShot(0, this, [self, answer] {
            if (self && self->clickAction) {
                self->clickAction(answer);
            }
        });
        return true;
    }
    return BaseWindowController::eventFilter(watched, event);
}
