// The class window's keys and windows on a real desktop (the test display's window manager, openbox
// under scripts/test), pressed and clicked by the X server's test extension as a keyboard and a
// pointing device make them: Return sends in every chat view, Escape belongs to the window that has
// the key (the class window's size toggle, a confirmation's cancel, the picture viewer's close),
// whatever resizes the class window its chat and other windows stay on the screen, and the window
// is never smaller than its bars, tiles, board tools and chat need.
#include "DesktopChecks.h"
#include "LiveClassFixture.h"
#include "chat/JK_ChatViewController.h"
#include "chat/JK_CheckBigImageWindowController.h"
#include "chat/JK_LiveChatWiring.h"
#include "classroom/JK_AlertWindowController.h"
#include "classroom/LiveLeaving.h"
#include "classroom/LiveWindowView.h"
#include "core/MaskView.h"
#include "core/ScreenFit.h"
#include "support/X11Desktop.h"
#include "whiteboard/JK_BoardLayout.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

constexpr quint32 kReturn = 0xff0d; // XK_Return
constexpr quint32 kEscape = 0xff1b; // XK_Escape

QPoint centreOf(const QWidget* widget) {
    return widget->mapToGlobal(widget->rect().center());
}

QRect globalRect(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QString rectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

void settle() {
    QTest::qWait(30);
}

} // namespace

class TestClassKeys : public QObject {
    Q_OBJECT

    // The class, entered, with its window active.
    std::unique_ptr<JK_LiveWindowController> openClass(LiveClassFixture& f, qint64 layout) {
        auto live = f.open(LiveClassFixture::classModel(layout), true);
        const QString active = DesktopChecks::isActive(live->window());
        if (!active.isEmpty()) {
            qWarning().noquote() << active;
            return nullptr;
        }
        return live;
    }

    // The floating chat, opened by a click on the chat button, up and active with its chat view.
    static JK_ChatViewController* openFloatingChat(JK_LiveWindowController* live) {
        if (!X11Desktop::click(centreOf(live->views()->messageBtn))) {
            return nullptr;
        }
        JK_ChatWindowController* chat = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (chat = live->chat()->chatWindowController()) && chat->chatVC(); })) {
            return nullptr;
        }
        const QString onTop = DesktopChecks::comesUpOnTop(chat->window(), live->window());
        if (!onTop.isEmpty()) {
            qWarning().noquote() << onTop;
            return nullptr;
        }
        return chat->chatVC();
    }

    // A picture of the floating chat opened as a click on it opens it: the chat is told that a
    // window of its own is up (it stays where it is meanwhile), then the viewer comes.
    static void openPicture(JK_LiveWindowController* live) {
        JK_ChatWindowController* chat = live->chat()->chatWindowController();
        QVERIFY(chat && chat->openNewWindow);
        chat->openNewWindow(true);
        live->chat()->openChatImage(QStringLiteral("http://127.0.0.1:9/picture.png"));
        QVERIFY(live->chat()->isOpenNewWindow());
    }

    // The class window, restored by its own Escape, then dragged at its bottom right corner by
    // `by`; returns once its size has settled (the same at two looks in a row).
    static void restoreAndDragCorner(JK_LiveWindowController* live, QPoint by) {
        QWidget* w = live->window();
        QVERIFY(X11Desktop::pressKey(kEscape));
        QTRY_VERIFY(!live->state().isMaxSize);
        QTRY_COMPARE(w->size(), QSize(1280, 720));
        const QPoint corner = w->mapToGlobal(QPoint(w->width() - 2, w->height() - 2));
        QVERIFY(X11Desktop::drag(corner, corner + by, settle));
        QSize seen;
        const auto settled = [&] {
            const QSize now = w->size();
            return std::exchange(seen, now) == now && now != QSize(1280, 720);
        };
        QTRY_VERIFY(settled());
    }

private slots:
    void initTestCase() {
        const QString missing = DesktopChecks::windowManagerMissing();
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    // Return sends what was typed in the chat, floating or built in: each chat view has its own
    // key while it is shown.
    void returnSendsInEveryChatView_data() {
        QTest::addColumn<qint64>("layout");
        QTest::newRow("floating chat (layout 2)") << qint64(2);
        QTest::newRow("built-in chat (layout 4)") << qint64(4);
    }

    void returnSendsInEveryChatView() {
        QFETCH(qint64, layout);
        LiveClassFixture f;
        auto live = openClass(f, layout);
        QVERIFY(live);
        JK_ChatViewController* chat = layout == 4 ? live->chat()->chatVC() : openFloatingChat(live.get());
        QVERIFY(chat);
        QLineEdit* input = chat->msgTextFeild();
        QTRY_VERIFY(input->isVisible());
        QVERIFY(X11Desktop::click(centreOf(input)));
        QTRY_VERIFY(input->hasFocus());
        // Typed and sent twice: the field keeps the focus.
        for (const QString& text : {QStringLiteral("hello"), QStringLiteral("again")}) {
            QVERIFY(X11Desktop::typeText(text));
            QTRY_COMPARE(input->text(), text);
            QVERIFY(X11Desktop::pressKey(kReturn));
            QTRY_VERIFY2(
                !f.im.sent().isEmpty() && f.im.sent().last().message.text == text,
                qPrintable(QStringLiteral("\"%1\" stayed in the field: \"%2\"").arg(text, input->text())));
            QCOMPARE(f.im.sent().last().groupId, QStringLiteral("chat_8801"));
            QTRY_VERIFY(input->text().isEmpty());
        }
    }

    // Escape over the exit confirmation cancels it; the class window keeps its size and the class
    // goes on.
    void escapeCancelsTheExitConfirmation() {
        LiveClassFixture f;
        auto live = openClass(f, 2);
        QVERIFY(live);
        const QRect maximised = live->window()->geometry();
        QVERIFY(X11Desktop::click(centreOf(live->views()->outClassBtn)));
        QTRY_VERIFY(live->alertWC());
        QPointer<QWidget> confirmation = live->alertWC()->window();
        const QString onTop = DesktopChecks::comesUpOnTop(confirmation, live->window());
        QVERIFY2(onTop.isEmpty(), qPrintable(onTop));
        QTRY_VERIFY(live->alertWC()->cancelBtn()->isVisible());
        QVERIFY(X11Desktop::pressKey(kEscape));
        QTRY_VERIFY(!confirmation || !confirmation->isVisible());
        QVERIFY(!live->alertWC());
        QVERIFY(!live->leaving()->hasLeft());
        QVERIFY(live->state().isMaxSize);
        QCOMPARE(live->window()->geometry(), maximised);
        QVERIFY(!live->views()->blackMaskView()->isVisible());
        const QString back = DesktopChecks::isActive(live->window());
        QVERIFY2(back.isEmpty(), qPrintable(back));
        // Now the class window has the key: Escape is its size toggle.
        QVERIFY(X11Desktop::pressKey(kEscape));
        QTRY_VERIFY(!live->state().isMaxSize);
    }

    // Return over the exit confirmation confirms it: the class is left.
    void returnConfirmsTheExitConfirmation() {
        LiveClassFixture f;
        auto live = openClass(f, 2);
        QVERIFY(live);
        QVERIFY(X11Desktop::click(centreOf(live->views()->outClassBtn)));
        QTRY_VERIFY(live->alertWC());
        const QString onTop = DesktopChecks::comesUpOnTop(live->alertWC()->window(), live->window());
        QVERIFY2(onTop.isEmpty(), qPrintable(onTop));
        QTRY_VERIFY(live->alertWC()->sureBtn()->isVisible());
        QVERIFY(X11Desktop::pressKey(kReturn));
        QTRY_VERIFY(live->leaving()->hasLeft());
    }

    // Escape over the picture viewer closes the viewer and leaves the class window as it is; the
    // chat stays where it was.
    void escapeClosesThePictureViewer() {
        LiveClassFixture f;
        auto live = openClass(f, 2);
        QVERIFY(live);
        QVERIFY(openFloatingChat(live.get()));
        QWidget* chatWindow = live->chat()->chatWindowController()->window();
        const QPoint chatAt = chatWindow->pos();
        openPicture(live.get());
        QPointer<QWidget> viewer = live->chat()->bigImageWindowController()->window();
        const QString onTop = DesktopChecks::comesUpOnTop(viewer, live->window());
        QVERIFY2(onTop.isEmpty(), qPrintable(onTop));
        QVERIFY(X11Desktop::pressKey(kEscape));
        QTRY_VERIFY(!viewer || !viewer->isVisible());
        QVERIFY(live->state().isMaxSize);
        QCOMPARE(chatWindow->pos(), chatAt);
        QVERIFY(!live->chat()->isOpenNewWindow());
    }

    // The class window restored by its own Escape while the chat and its picture viewer are up: the
    // chat stays inside the class window (its input and send button on the screen), the viewer on
    // the screen, also once the viewer is closed.
    void childWindowsStayReachableWhenTheWindowShrinks() {
        LiveClassFixture f;
        auto live = openClass(f, 2);
        QVERIFY(live);
        JK_ChatViewController* chat = openFloatingChat(live.get());
        QVERIFY(chat);
        QWidget* chatWindow = live->chat()->chatWindowController()->window();
        openPicture(live.get());
        QWidget* viewer = live->chat()->bigImageWindowController()->window();
        QString onTop = DesktopChecks::comesUpOnTop(viewer, live->window());
        QVERIFY2(onTop.isEmpty(), qPrintable(onTop));
        // The student clicks the class window (the top bar's clock) and presses Escape there.
        QVERIFY(X11Desktop::click(centreOf(live->views()->timeBtn)));
        const QString active = DesktopChecks::isActive(live->window());
        QVERIFY2(active.isEmpty(), qPrintable(active));
        QVERIFY(X11Desktop::pressKey(kEscape));
        QTRY_VERIFY(!live->state().isMaxSize);
        QTRY_COMPARE(live->window()->size(), QSize(1280, 720));
        const QRect screen = ScreenFit::availableArea(live->window());
        const auto reachable = [&] {
            const QRect classFrame = live->window()->frameGeometry();
            return classFrame.contains(chatWindow->frameGeometry()) &&
                   screen.contains(globalRect(chat->sendMessageBtn())) &&
                   screen.contains(viewer->frameGeometry());
        };
        QTRY_VERIFY2(reachable(), qPrintable(QStringLiteral("class %1, chat %2, viewer %3, screen %4")
                                                 .arg(rectText(live->window()->frameGeometry()),
                                                      rectText(chatWindow->frameGeometry()),
                                                      rectText(viewer->frameGeometry()), rectText(screen))));
        live->chat()->bigImageWindowController()->backClick();
        QTRY_VERIFY(!viewer->isVisible());
        QTest::qWait(100);
        QVERIFY(live->window()->frameGeometry().contains(chatWindow->frameGeometry()));
        // The chat still answers where it is.
        QVERIFY(X11Desktop::click(centreOf(chat->msgTextFeild())));
        QTRY_VERIFY(chat->msgTextFeild()->hasFocus());
    }

    // A confirmation over the class window stays centred on it when the window changes size.
    void aConfirmationStaysCentred() {
        LiveClassFixture f;
        auto live = openClass(f, 2);
        QVERIFY(live);
        live->closeClick();
        QVERIFY(live->alertWC());
        QWidget* confirmation = live->alertWC()->window();
        const QString onTop = DesktopChecks::comesUpOnTop(confirmation, live->window());
        QVERIFY2(onTop.isEmpty(), qPrintable(onTop));
        live->maxsizeClilck(); // restored under it
        QTRY_COMPARE(live->window()->size(), QSize(1280, 720));
        const auto offCentre = [&] {
            return (confirmation->geometry().center() - live->window()->geometry().center())
                .manhattanLength();
        };
        QTRY_VERIFY2(offCentre() <= 2, qPrintable(QStringLiteral("class %1, confirmation %2")
                                                      .arg(rectText(live->window()->geometry()),
                                                           rectText(confirmation->geometry()))));
    }

    // Dragged as small as it goes, the class window keeps its bars, its tiles, the board's tools and
    // the floating chat whole.
    void smallestWindow_data() {
        QTest::addColumn<qint64>("layout");
        QTest::newRow("layout 2") << qint64(2);
        QTest::newRow("layout 3") << qint64(3);
        QTest::newRow("layout 4") << qint64(4);
    }

    void smallestWindow() {
        QFETCH(qint64, layout);
        LiveClassFixture f;
        JK_LiveModelPtr model = LiveClassFixture::classModel(layout);
        model->setOpenRapidMode(true); // its mark takes room in the top bar too
        auto live = f.open(model, true);
        QVERIFY(DesktopChecks::isActive(live->window()).isEmpty());
        restoreAndDragCorner(live.get(), QPoint(-900, -500));
        QWidget* w = live->window();
        const QSize smallest = w->size();
        QVERIFY2(
            smallest.width() >= 1200 && smallest.height() >= 670,
            qPrintable(QStringLiteral("dragged down to %1x%2").arg(smallest.width()).arg(smallest.height())));

        // The top bar: the captions at the left, the buttons at the right, apart.
        LiveWindowView* view = live->views();
        const QRect bar = globalRect(view->topNavView);
        const int captionsEnd = globalRect(view->rapidModeView).right();
        for (QPushButton* button : view->topButtons()) {
            const QRect r = globalRect(button);
            QVERIFY2(bar.contains(r) && r.left() > captionsEnd,
                     qPrintable(QStringLiteral("%1 at %2, captions end at %3, bar %4")
                                    .arg(button->accessibleName(), rectText(r))
                                    .arg(captionsEnd)
                                    .arg(rectText(bar))));
        }
        // The board's open tool bar fits in the board.
        if (QWidget* board = f.seams->boardView; board && board->isVisible()) {
            QVERIFY2(board->height() >= JK_BoardLayout::kToolBarHeight,
                     qPrintable(QStringLiteral("board %1x%2").arg(board->width()).arg(board->height())));
        }
        // The floating chat: inside the window, below the top bar.
        if (layout != 4) {
            QVERIFY(openFloatingChat(live.get()));
            QWidget* chat = live->chat()->chatWindowController()->window();
            QTRY_VERIFY2(w->frameGeometry().contains(chat->frameGeometry()) &&
                             !chat->frameGeometry().intersects(bar),
                         qPrintable(QStringLiteral("class %1, chat %2, bar %3")
                                        .arg(rectText(w->frameGeometry()), rectText(chat->frameGeometry()),
                                             rectText(bar))));
        }
    }
};

QTEST_MAIN(TestClassKeys)
#include "tst_classkeys.moc"
