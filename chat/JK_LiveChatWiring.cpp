#include "chat/JK_LiveChatWiring.h"

#include "chat/JK_ChatViewController.h"
#include "chat/JK_ChatWindowController.h"
#include "chat/JK_CheckBigImageWindowController.h"
#include "cloud/im/ImClient.h"
#include "cloud/im/ImCode.h"
#include "cloud/im/ImMessage.h"
#include "core/BaseWindowController.h"
#include "core/ChildWindows.h"
#include "core/ScreenFit.h"
#include "platform/NotificationCenter.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>

JK_LiveChatWiring::JK_LiveChatWiring(QObject* parent) : QObject(parent) {
}

JK_LiveChatWiring::~JK_LiveChatWiring() {
    for (QWidget* view : {m_backgroundImageView.data(), m_TRTCCustomView.data()}) {
        if (view) {
            view->removeEventFilter(this);
        }
    }
    delete m_chatVC.data();
    delete m_chatWindowController.data();
    delete m_bigImageWindowController.data();
}

void JK_LiveChatWiring::setBackgroundImageView(QWidget* view) {
    if (m_backgroundImageView) {
        m_backgroundImageView->removeEventFilter(this);
    }
    m_backgroundImageView = view;
    if (view) {
        view->installEventFilter(this);
    }
}

void JK_LiveChatWiring::setTRTCCustomView(QWidget* view) {
    if (m_TRTCCustomView) {
        m_TRTCCustomView->removeEventFilter(this);
    }
    m_TRTCCustomView = view;
    if (view) {
        view->installEventFilter(this);
    }
}

bool JK_LiveChatWiring::eventFilter(QObject* watched, QEvent* event) {
    // The floating window closed by the student through the window manager, not by the chat. The
    // chat is hidden as by its close control; the window leaves the live window's child windows once
    // the close is over.
    if (event->type() == QEvent::Close && !m_closingChatWindow && m_chatWindowController &&
        m_chatWindowController->isWindowLoaded() && watched == m_chatWindowController->window() &&
        ChildWindows::isAttached(m_window, m_chatWindowController->window())) {
        m_isChatVCHidden = true;
        if (m_chatVC) {
            m_chatVC->setIsHidden(true);
        }
        QTimer::singleShot(0, this, [this] {
            if (m_isChatVCHidden) {
                closeChatWindow();
            }
        });
        return false;
    }
    // The embedded chat is tied to the content area and the stage like a layout constraint.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && m_chatVC &&
        m_chatVC->isViewLoaded() && !m_chatVC->view()->isHidden() &&
        (watched == m_backgroundImageView.data() || watched == m_TRTCCustomView.data())) {
        placeChatVC();
    }
    return QObject::eventFilter(watched, event);
}

QWidget* JK_LiveChatWiring::settingsWindow() const {
    return m_setWindowController && m_setWindowController->isWindowLoaded() ? m_setWindowController->window()
                                                                            : nullptr;
}

JKHomeCourseStudentList JK_LiveChatWiring::chatRoster() const {
    // The chat names senders from the roster (the messaging layer's nickname is the user id), so the
    // chat's copy also holds the teacher, named as the class names the teacher.
    JKHomeCourseStudentList roster = m_studentListArray;
    const QString owner = m_model ? m_model->ownerAccount() : QString();
    const bool listed = std::any_of(roster.cbegin(), roster.cend(), [&owner](const auto& entry) {
        return entry && entry->studentID() == owner;
    });
    if (!owner.isEmpty() && !listed) {
        auto teacher = std::make_shared<JKHomeCourseStudentListModel>();
        teacher->setStudentID(owner);
        teacher->setName(m_model->teacherName());
        teacher->setHeadPic(m_model->headPic());
        roster.append(teacher);
    }
    return roster;
}

void JK_LiveChatWiring::showUnread(const QString& text, bool dot) {
    if (m_messageCountLabel) {
        m_messageCountLabel->setText(text);
    }
    if (m_redPointView) {
        m_redPointView->setVisible(dot);
    }
}

// Joining the chat group.

void JK_LiveChatWiring::initChatVC() {
    const QString group = m_model ? m_model->chatGroupId() : QString();
    // Only the answer to the latest join counts (a new login may overtake a join under way).
    const quint64 generation = ++m_joinGeneration;
    QPointer<JK_LiveChatWiring> self(this);
    ImClient::sharedInstance()->joinGroup(
        group, QString(),
        [self, generation] {
            if (self && self->m_joinGeneration == generation) {
                self->chatSetUp();
            }
        },
        [self, generation](int code, const QString&) {
            if (!self || self->m_joinGeneration != generation) {
                return;
            }
            if (code == ImCode::AlreadyGroupMember) {
                self->chatSetUp();
            } else {
                self->showJoinFailure(code);
            }
        });
}

void JK_LiveChatWiring::showJoinFailure(int code) {
    delete m_joinFailureAlert.data();
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("提示"),
                                  QStringLiteral("im加群失败%1").arg(code), QMessageBox::NoButton, m_window);
    QPushButton* sure = alert->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    sure->setAccessibleName(QStringLiteral("确定"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    m_joinFailureAlert = alert;
    alert->open();
}

void JK_LiveChatWiring::chatSetUp() {
    const QString group = m_model ? m_model->chatGroupId() : QString();
    ImClient* client = ImClient::sharedInstance();
    const auto conversation = client->conversation(ImConversationType::Group, group);
    m_unreadCout = conversation ? conversation->unreadCount : 0;
    showUnread(QStringLiteral("(%1)").arg(m_unreadCout), m_unreadCout != 0);

    auto record = std::make_shared<TConversationCellData>();
    record->convId = group;
    record->convType = 2;
    record->title = QStringLiteral("聊天室");
    const auto again = client->conversation(ImConversationType::Group, group);
    record->unRead = qint32(again ? again->unreadCount : 0);
    m_data = record;

    if (m_type == 4) {
        buildChatVC();
        if (m_backView) {
            m_chatVC->view()->setParent(m_backView);
        }
        m_isChatVCHidden = false;
        m_chatVC->view()->show();
        placeChatVC();
        m_chatVC->setIsHidden(m_isChatVCHidden);
    } else {
        if (!m_chatWindowController) {
            m_chatWindowController = new JK_ChatWindowController(this);
        }
        prepareChatWindow(false);
    }
    // The floating window is made and prepared but stays closed; one the student has open stays
    // open.
    if (m_isChatVCHidden || m_type == 4) {
        closeChatWindow();
    }
}

void JK_LiveChatWiring::buildChatVC() {
    // A chat made anew replaces the old one, view and listener included.
    delete m_chatVC.data();
    m_chatVC = new JK_ChatViewController(this);
    m_chatVC->setStudentListArray(chatRoster());
    QPointer<JK_LiveChatWiring> self(this);
    m_chatVC->setOpenChatImageBlock([self](const QString& url) {
        if (self) {
            self->openChatImage(url);
        }
    });
    m_chatVC->setWindow(m_window);
    m_chatVC->setConversation(m_data);
    m_chatVC->setRetryJoinBlock([self] {
        if (self) {
            self->initChatVC();
        }
    });
}

void JK_LiveChatWiring::prepareChatWindow(bool attach) {
    JK_ChatWindowController* chat = m_chatWindowController;
    QPointer<JK_LiveChatWiring> self(this);
    chat->setCloseAction([self] {
        if (self) {
            self->chatWindowClosed();
        }
    });
    chat->setOpenNewWindow([self](bool open) {
        if (self) {
            self->m_isOpenNewWindow = open;
        }
    });
    chat->setRetryJoinBlock([self] {
        if (self) {
            self->initChatVC();
        }
    });
    // Loading the window starts its chat view's set-up, which reads what is handed over below.
    QWidget* w = chat->window();
    w->installEventFilter(this);
    if (attach && m_window) {
        ChildWindows::attach(m_window, w);
    }
    chat->setStudentListArray(chatRoster());
    chat->setOpenChatImageBlock([self](const QString& url) {
        if (self) {
            self->openChatImage(url);
        }
    });
    chat->setConversation(m_data);
    chat->setIsHidden(!m_isChatVCHidden);
    resetChatWCFrame();
}

void JK_LiveChatWiring::chatWindowClosed() {
    closeChatWindow();
    m_isChatVCHidden = true;
    if (m_chatVC) {
        m_chatVC->setIsHidden(true);
    }
}

void JK_LiveChatWiring::closeChatWindow() {
    if (!m_chatWindowController || !m_chatWindowController->isWindowLoaded()) {
        return;
    }
    m_closingChatWindow = true;
    ChildWindows::closeChild(m_window, m_chatWindowController->window());
    m_closingChatWindow = false;
}

// The chat button.

void JK_LiveChatWiring::messageClick() {
    m_unreadCout = 0;
    showUnread(QStringLiteral("(0)"), false);
    if (m_isChatVCHidden) {
        NotificationCenter::defaultCenter()->postNotificationName(
            QStringLiteral("openWindow"), nullptr, QVariantMap{{QStringLiteral("a"), QStringLiteral("123")}});
        QWidget* settings = settingsWindow();
        for (QWidget* child : ChildWindows::childWindows(m_window)) {
            if (child != settings) {
                ChildWindows::detach(m_window, child);
            }
        }
        if (!m_chatWindowController) {
            m_chatWindowController = new JK_ChatWindowController(this);
        }
        // Shown: its hidden flag is the negation of the state before the click.
        prepareChatWindow(true);
    } else {
        closeChatWindow();
    }
    m_isChatVCHidden = !m_isChatVCHidden;
    if (m_chatVC) {
        m_chatVC->setIsHidden(m_isChatVCHidden);
    }
}

void JK_LiveChatWiring::resetChatWCFrame() {
    if (!m_chatWindowController || !m_chatWindowController->isWindowLoaded() || !m_window) {
        return;
    }
    QWidget* chat = m_chatWindowController->window();
    const QRect live = m_window->geometry();
    QPoint origin = chat->pos();
    // While a picture or the file dialog is up the chat stays where it is.
    if (!m_isOpenNewWindow) {
        double x = live.x() + m_windowWidth - kChatWindowWidth;
        if (!m_isWidthMax && m_backgroundImageView) {
            // The content is narrower than the window and centred: the window keeps to its right edge.
            x -= m_window->mapFromGlobal(m_backgroundImageView->mapToGlobal(QPoint(0, 0))).x();
        }
        const double y = live.y() + (m_windowHeight - kChatWindowHeight) / 2;
        origin = QPoint(qRound(x), qRound(y));
    }
    // Whatever changed the class window, the chat stays inside it where it fits (its input and its
    // send button within reach).
    const QRect placed(origin, chat->size());
    const bool fits = placed.width() <= live.width() && placed.height() <= live.height();
    chat->move(fits ? ScreenFit::placed(placed, live).topLeft() : origin);
}

// Pictures.

void JK_LiveChatWiring::openChatImage(const QString& url) {
    if (!m_bigImageWindowController) {
        m_bigImageWindowController = new JK_CheckBigImageWindowController(this);
    }
    QPointer<JK_LiveChatWiring> self(this);
    m_bigImageWindowController->setOpenNewWindow([self](bool open) {
        if (self) {
            self->m_isOpenNewWindow = open;
        }
    });
    m_bigImageWindowController->setImageUrl(url);
    if (m_window) {
        ChildWindows::attach(m_window, m_bigImageWindowController->window());
    } else {
        m_bigImageWindowController->showWindow();
    }
}

// The unread count.

void JK_LiveChatWiring::onRecvNewMessage(const ImMessage& message) {
    if (!m_isChatVCHidden) {
        showUnread(QStringLiteral("(0)"), false);
        return;
    }
    const QString group = m_model ? m_model->chatGroupId() : QString();
    const bool chatMessage =
        message.elementType == ImElementType::Text || message.elementType == ImElementType::Image;
    if (!chatMessage || group.isEmpty() || message.groupId != group) {
        return; // custom messages, other groups and one-to-one messages are not chat
    }
    ++m_unreadCout;
    showUnread(m_unreadCout < 100 ? QStringLiteral("(%1)").arg(m_unreadCout) : QStringLiteral("99+"), true);
}

// Layout changes.

void JK_LiveChatWiring::placeChatVC() {
    if (!m_chatVC || !m_chatVC->isViewLoaded() || !m_backView || !m_backgroundImageView ||
        !m_TRTCCustomView) {
        return;
    }
    auto inBackView = [this](QWidget* view) {
        return QRect(m_backView->mapFromGlobal(view->mapToGlobal(QPoint(0, 0))), view->size());
    };
    const QRect background = inBackView(m_backgroundImageView);
    const QRect stage = inBackView(m_TRTCCustomView);
    const double width = kChatWidthPerStageHeight * stage.height();
    const int top = stage.y() + stage.height();
    const int right = background.x() + background.width();
    const QRect frame(qRound(right - width), top, qRound(width),
                      qMax(0, background.y() + background.height() - top));
    QWidget* view = m_chatVC->view();
    if (view->geometry() != frame) {
        view->setGeometry(frame);
    }
    if (!qFuzzyCompare(m_chatVC->width() + 1, double(frame.width()) + 1)) {
        m_chatVC->setWidth(frame.width());
    }
}

void JK_LiveChatWiring::embedChatVC() {
    closeChatWindow();
    if (!m_chatVC) {
        buildChatVC();
        if (m_backView) {
            m_chatVC->view()->setParent(m_backView);
        }
    }
    // What comes in is read in the embedded chat: the count starts again from nothing.
    m_unreadCout = 0;
    showUnread(QStringLiteral("(0)"), false);
    m_isChatVCHidden = false;
    m_chatVC->view()->show();
    m_chatVC->view()->raise();
    placeChatVC();
    m_chatVC->setIsHidden(m_isChatVCHidden);
    if (m_messageBtn) {
        m_messageBtn->setEnabled(false);
    }
}

void JK_LiveChatWiring::unembedChatVC() {
    if (!m_isChatVCHidden && m_chatVC && m_chatVC->isViewLoaded() && !m_chatVC->view()->isHidden()) {
        m_chatVC->view()->hide();
        // Hidden now: unread messages count again and the chat button's next click opens the chat.
        m_isChatVCHidden = true;
        m_chatVC->setIsHidden(true);
    }
    if (m_messageBtn) {
        m_messageBtn->setEnabled(true);
    }
}
