// The class chat on a real desktop, clicked the way a student clicks it: the clicks are made by the
// X server's test extension, so the window system decides who gets them (a grab, the window under
// the pointer). An emoji chosen in the popover and then "发送" sends at the first click, round after
// round; after a picture is chosen in the file dialog no popup of the dialog stays on the screen.
#include "ChatTestSupport.h"
#include "DesktopChecks.h"
#include "chat/JK_ChatViewController.h"
#include "chat/JK_EmojiItem.h"
#include "chat/JK_EmojiPopover.h"
#include "chat/JK_SelectEmojiViewController.h"
#include "fakes/FakeImClient.h"
#include "support/X11Desktop.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QString kGroup = QStringLiteral("g1");
constexpr int kRounds = 3;

QPoint centreOf(const QWidget* widget) {
    return widget->mapToGlobal(widget->rect().center());
}

// The popups of the program on the screen now, by class and the window they belong to.
QStringList shownPopups() {
    QStringList popups;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowType() == Qt::Popup) {
            const QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
            popups << QStringLiteral("%1 of %2")
                          .arg(QString::fromLatin1(w->metaObject()->className()),
                               owner ? owner->windowTitle() : QStringLiteral("none"));
        }
    }
    return popups;
}

} // namespace

class TestChatClicks : public QObject {
    Q_OBJECT
    ChatSettings m_settings;
    std::unique_ptr<FakeImClient> m_im;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<JK_ChatViewController> m_chat;

    void makeChat() {
        m_window = std::make_unique<QWidget>();
        m_window->setWindowTitle(QStringLiteral("聊天"));
        m_window->resize(350, 517);
        m_chat = std::make_unique<JK_ChatViewController>();
        m_chat->setWindow(m_window.get());
        m_chat->setConversation(conversationOf(kGroup));
        QWidget* view = m_chat->view();
        view->setParent(m_window.get());
        view->setGeometry(0, 0, 350, 517);
        m_chat->setWidth(350);
        m_window->show();
        m_window->activateWindow();
    }

private slots:
    void initTestCase() {
        const QString missing = DesktopChecks::windowManagerMissing();
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    void init() {
        m_im = std::make_unique<FakeImClient>();
        QVERIFY(startFakeSession(*m_im, QStringLiteral("100232"), {kGroup}));
        makeChat();
        const QString active = DesktopChecks::isActive(m_window.get());
        QVERIFY2(active.isEmpty(), qPrintable(active));
    }

    void cleanup() {
        m_chat.reset();
        m_window.reset();
        ImClient::setSharedInstance(nullptr);
        m_im.reset();
    }

    void oneClickSendsAnEmoji() {
        for (int round = 1; round <= kRounds; ++round) {
            // Opening the picker is not what is asserted here: on a busy display the window manager
            // may still be placing the window when the first press comes, so it is pressed again.
            const auto pickerUp = [this] { return m_chat->popover() && m_chat->popover()->isVisible(); };
            for (int press = 1; press <= 3 && !pickerUp(); ++press) {
                QVERIFY(X11Desktop::click(centreOf(m_chat->emojiBtn())));
                if (!QTest::qWaitFor(pickerUp, 3000)) {
                    qInfo("round %d: the emoji button's press %d opened nothing", round, press);
                }
            }
            QVERIFY(pickerUp());
            JK_SelectEmojiViewController* picker = m_chat->popover()->contentViewController();
            QTRY_VERIFY(!picker->items().isEmpty());
            JK_EmojiItem* smile = emojiNamed(picker, QStringLiteral("[微笑]"));
            QVERIFY(smile);
            QTRY_VERIFY(smile->isVisible() && QApplication::widgetAt(centreOf(smile)) != nullptr);
            QVERIFY(X11Desktop::click(centreOf(smile)));
            QTRY_COMPARE(m_chat->msgTextFeild()->text(), QStringLiteral("[微笑]"));
            QVERIFY(m_chat->popover()->isVisible()); // one may pick several
            // One click on 发送: the popover closes and the text goes.
            QVERIFY(X11Desktop::click(centreOf(m_chat->sendMessageBtn())));
            QTRY_COMPARE(callCount(*m_im, QStringLiteral("sendGroupText")), round);
            QCOMPARE(m_im->sent().last().message.text, QStringLiteral("[微笑]"));
            QVERIFY(!m_chat->popover()->isVisible());
            QTRY_VERIFY(m_chat->msgTextFeild()->text().isEmpty());
        }
    }

    // The student types the picture's name in the dialog's name field, as its completer offers it,
    // and presses Return: the picture goes, and nothing of the dialog stays on the screen.
    void noPopupLeftAfterAPictureIsChosen() {
        QTemporaryDir pictures;
        const QString path = pictures.filePath(QStringLiteral("photo.png"));
        QVERIFY(PictureServer::writePng(path, Qt::darkGreen));
        QVERIFY(PictureServer::writePng(pictures.filePath(QStringLiteral("picnic.png")), Qt::darkRed));
        // The student opens the folder, types the start of the name, takes the completer's offer and
        // presses Return.
        enum class Step { Folder, Typing, Offer, Done };
        Step step = Step::Folder;
        auto* poll = new QTimer(m_window.get());
        poll->setInterval(20);
        connect(poll, &QTimer::timeout, poll, [poll, &pictures, &step] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name || !dialog->isVisible()) {
                return;
            }
            QCompleter* completer = name->completer();
            switch (step) {
            case Step::Folder:
                dialog->setDirectory(pictures.path());
                step = Step::Typing;
                break;
            case Step::Typing:
                // Once the folder is listed.
                if (completer && completer->completionModel() &&
                    dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"))
                            ->model()
                            ->rowCount(dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"))
                                           ->rootIndex()) == 2) {
                    name->setFocus();
                    QTest::keyClicks(name, QStringLiteral("pho"));
                    step = Step::Offer;
                }
                break;
            case Step::Offer:
                if (completer && completer->popup()->isVisible()) {
                    poll->stop();
                    step = Step::Done;
                    // The keys go to the popup while it is up (it holds the keyboard).
                    QTest::keyClick(completer->popup(), Qt::Key_Down);
                    QTest::keyClick(completer->popup(), Qt::Key_Return);
                }
                break;
            case Step::Done:
                break;
            }
        });
        poll->start();
        m_chat->picBtn()->click(); // runs the dialog until it is answered
        QCOMPARE(int(step), int(Step::Done));
        QTRY_COMPARE(callCount(*m_im, QStringLiteral("sendMessage")), 1);
        QVERIFY2(shownPopups().isEmpty(),
                 qPrintable(QStringLiteral("left on the screen: ") + shownPopups().join(", ")));
        // Nor does one come back a moment later.
        QTest::qWait(300);
        QVERIFY2(shownPopups().isEmpty(),
                 qPrintable(QStringLiteral("came back: ") + shownPopups().join(", ")));
    }
};

QTEST_MAIN(TestChatClicks)
#include "tst_chatclicks.moc"
