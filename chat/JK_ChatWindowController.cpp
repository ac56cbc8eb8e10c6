/*
 * Runs a small frameless window with a title strip, a close button and an embedded chat view.
 * Loading the window builds the strip and the outline at once and leaves the chat view to a zero
 * timer; what was stored on this object until then is handed over when that view is built.
 * Afterwards only a conversation can still be passed on, and only while the chat view has none
 * with a group id. Resizes arrive through an event filter on the window and end in one layout
 * routine.
 */
#include "chat/JK_ChatWindowController.h"

#include "chat/JK_ChatViewController.h"
#include "core/BaseWindow.h"
#include "core/NSColor.h"
#include "core/WidgetFactory.h"
#include "platform/NotificationCenter.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

JK_ChatWindowController::JK_ChatWindowController(QObject* parent) : BaseWindowController(parent) {
}

JK_ChatWindowController::~JK_ChatWindowController() {
    // Asked first because window() loads a window when there is none yet.
    if (isWindowLoaded()) {
        window()->removeEventFilter(this);
    }
    // The QPointer is null if the chat view has already gone, and deleting null does nothing.
    delete m_chatVC.data();
}

BaseWindow* JK_ChatWindowController::makeWindow() {
    auto* w = new BaseWindow(nullptr, Qt::Window | Qt::FramelessWindowHint);
    w->resize(defaultWindowSize());
    return w;
}

void JK_ChatWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("聊天室"));
    // A plain view: presses on it reach the window, which is dragged by them.
    m_topStrip = new QWidget(w);
    m_topStrip->setAutoFillBackground(true);
    QPalette stripPalette = m_topStrip->palette();
    stripPalette.setColor(QPalette::Window, NSColor::colorWithHexString(QStringLiteral("#4DC975")));
    m_topStrip->setPalette(stripPalette);
    m_titleLabel = WidgetFactory::label(m_topStrip, QStringLiteral("聊天室"), 14, QStringLiteral("#FFFFFF"),
                                        Qt::AlignCenter);
    // The label covers the whole strip, so presses have to pass through it.
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_closeBtn = WidgetFactory::imageButton(m_topStrip, QStringLiteral("关闭白色"), QStringLiteral("关闭"));
    connect(m_closeBtn, &QPushButton::clicked, this, &JK_ChatWindowController::closeChatWIndow);
    // A hairline sets the window apart from the white class window below it.
    m_outline = new QFrame(w);
    m_outline->setFrameShape(QFrame::Box);
    // The frame covers the whole window and would otherwise take the presses meant for the views
    // below it.
    m_outline->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = m_outline->palette();
    palette.setColor(QPalette::WindowText, NSColor::colorWithHexString(QStringLiteral("#D9D9D9")));
    m_outline->setPalette(palette);
    // From here a resize runs layoutWindow, which uses the strip, label, button and outline
    // unchecked, so all four are made before this. The direct call then places them for the size
    // the window already has.
    w->installEventFilter(this);
    layoutWindow();
    QPointer<JK_ChatWindowController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->setUpUI();
        }
    });
    NotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("openWindow"),
                                                     [this](const Notification&) { openWindow(); });
}

void JK_ChatWindowController::setUpUI() {
    if (m_chatVC) {
        return;
    }
    QWidget* w = window();
    m_chatVC = new JK_ChatViewController(this);
    QPointer<JK_ChatWindowController> self(this);
    // The callback is looked up at each call, so one set after this point still works.
    m_chatVC->setOpenNewWindow([self](bool open) {
        if (self && self->openNewWindow) {
            self->openNewWindow(open);
        }
    });
    m_chatVC->setRetryJoinBlock([self] {
        if (self && self->retryJoinBlock) {
            self->retryJoinBlock();
        }
    });
    QWidget* chatView = m_chatVC->view();
    chatView->setParent(w);
    chatView->setGeometry(0, kTopStrip, w->width(), w->height() - kTopStrip);
    m_chatVC->setIsHidden(m_isHidden);
    m_chatVC->setStudentListArray(m_studentListArray);
    m_chatVC->setOpenChatImageBlock(openChatImageBlock);
    m_chatVC->setWindow(w);
    m_chatVC->setConversation(m_conversation);
    m_chatVC->setWidth(chatView->width());
    // The history is asked for last, when the conversation and the width are in place.
    m_chatVC->loadMessage();
    chatView->show();
    // The chat view became a child of the window after the outline and so lies above it until this
    // raise.
    m_outline->raise();
}

void JK_ChatWindowController::setConversation(const TConversationCellDataPtr& conversation) {
    m_conversation = conversation;
    const bool chatHasGroup =
        m_chatVC && m_chatVC->conversation() && !m_chatVC->conversation()->convId.isEmpty();
    // A chat view that already has a group keeps it, although m_conversation changes.
    if (m_chatVC && !chatHasGroup && conversation && !conversation->convId.isEmpty()) {
        m_chatVC->setConversation(conversation);
        m_chatVC->loadMessage();
    }
}

void JK_ChatWindowController::openWindow() {
    if (m_chatVC) {
        m_chatVC->openWindow();
    }
}

void JK_ChatWindowController::closeChatWIndow() {
    // Runs while the window is still open.
    if (closeAction) {
        closeAction();
    }
    close();
}

bool JK_ChatWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (isWindowLoaded() && watched == window() && event->type() == QEvent::Resize) {
        layoutWindow();
    }
    return BaseWindowController::eventFilter(watched, event);
}

void JK_ChatWindowController::layoutWindow() {
    QWidget* w = window();
    m_topStrip->setGeometry(0, 0, w->width(), kTopStrip);
    m_titleLabel->setGeometry(0, 0, w->width(), kTopStrip);
    // At a width of 350 the button starts at x 318 and, by integer division, at y 4; the chat view
    // below gets 350 × 517 of a 550-high window.
    m_closeBtn->setGeometry(w->width() - 8 - 24, (kTopStrip - 24) / 2, 24, 24);
    m_outline->setGeometry(0, 0, w->width(), w->height());
    if (m_chatVC && m_chatVC->isViewLoaded()) {
        m_chatVC->view()->setGeometry(0, kTopStrip, w->width(), w->height() - kTopStrip);
        m_chatVC->setWidth(w->width());
    }
}
