#include "ChatWorstMessages.h"

#include "ResidentMemory.h"
#include "chat/JK_ChatViewController.h"
#include "fakes/FakeImClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QString worstText(int index) {
    return QStringLiteral("[微笑]").repeated(1499) + QStringLiteral("[OK]%1").arg(index);
}

struct Chat {
    JK_ChatViewController controller;
    QImage canvas;

    Chat(const QString& group, QWidget& window) {
        auto conversation = std::make_shared<TConversationCellData>();
        conversation->convId = group;
        controller.setConversation(conversation);
        controller.setWindow(&window);
        QWidget* view = controller.view();
        view->setParent(&window);
        view->setGeometry(0, 33, 350, 517);
        view->show();
        controller.setWidth(350);
        canvas = QImage(window.size() * window.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(window.devicePixelRatioF());
        if (!QTest::qWaitFor([this] { return controller.historyMessageArray().size() >= 100; }, 5000)) {
            std::fprintf(stderr, "the history did not arrive\n");
            std::exit(1);
        }
    }
};

// Milliseconds from the message's arrival to its row drawn.
double receiveAndDraw(FakeImClient& im, const ImMessage& message, Chat& chat, QWidget& window) {
    QElapsedTimer timer;
    timer.start();
    im.receive(message);
    window.render(&chat.canvas);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

void reportWorstChatMessages(FakeImClient& im, const QString& group, QWidget& window,
                             const QString& pictureUrl, int runs) {
    QList<double> text;
    QList<double> resize;
    QList<double> picture;
    QList<double> pictureMb;
    for (int run = 0; run < runs; ++run) {
        Chat chat(group, window);
        text << receiveAndDraw(
            im, FakeImClient::groupTextMessage(group, QStringLiteral("t1001"), worstText(100 * run)), chat,
            window);
        for (int i = 1; i < 100; ++i) {
            im.receive(
                FakeImClient::groupTextMessage(group, QStringLiteral("t1001"), worstText(100 * run + i)));
        }
        QElapsedTimer timer;
        timer.start();
        chat.controller.setWidth(300 + run % 2); // a width these texts were not measured at
        window.render(&chat.canvas);
        resize << timer.nsecsElapsed() / 1e6;

        const double before = residentMb();
        picture << receiveAndDraw(
            im, FakeImClient::groupImageMessage(group, QStringLiteral("t1001"), pictureUrl, 160, 16000), chat,
            window);
        pictureMb << residentMb() - before;
    }
    std::printf("chat, worst text (12 KB, 1,500 emoji tokens) received, sized and drawn: median %.1f ms "
                "(budget 20 ms)\n",
                median(text));
    std::printf("chat, one width change with 100 such texts in the list: median %.1f ms\n", median(resize));
    std::printf("chat, worst picture (stated 160 x 16000, a 2000 x 2000 file) received and drawn: median "
                "%.1f ms, %+.1f MB resident (budget 20 ms, 20 MB)\n",
                median(picture), median(pictureMb));
}
