// The class chat with 100 messages (texts, texts with emoji, long texts and pictures): the median
// time from the history's arrival to the chat view laid out and drawn, and the time to draw every
// one of the 100 rows by scrolling through them, over several runs. The pictures come from a local
// server and are loaded once beforehand, as a chat that shows them has them in its cache. Then the
// worst text and picture message the chat accepts, one at a time, and huge pictures a classmate
// names, as a chat picture and as an avatar (ChatWorstMessages).
//
//   bench-chat [--runs N]
#include "ChatWorstMessages.h"
#include "chat/JK_ChatTableView.h"
#include "chat/JK_ChatViewController.h"
#include "cloud/im/ImClient.h"
#include "fakes/FakeImClient.h"
#include "platform/ImageLoader.h"
#include "support/LocalHttpServer.h"
#include "support/ServiceEnvironment.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kGroup = QStringLiteral("bench-chat");

QByteArray picture(int index) {
    // The last one is the large file of the worst picture message.
    QImage image(index == 10 ? QSize(2000, 2000) : QSize(640 + 40 * (index % 5), 360 + 60 * (index % 3)),
                 QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 47) % 360, 120, 230));
    QPainter p(&image);
    p.setBrush(Qt::white);
    p.drawEllipse(image.rect().adjusted(80, 60, -80, -60));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// 100 messages, newest first as the client hands them out: every fifth a picture, every third text
// with emoji, every seventh a long text.
QList<ImMessage> history(const QString& pictureBase) {
    const QStringList senders{QStringLiteral("t1001"), QStringLiteral("100231"), QStringLiteral("audit_7"),
                              QStringLiteral("100232")};
    QList<ImMessage> messages;
    for (int i = 0; i < 100; ++i) {
        const QString sender = senders.at(i % senders.size());
        ImMessage message;
        if (i % 5 == 4) {
            message = FakeImClient::groupImageMessage(
                kGroup, sender, QStringLiteral("%1/p%2.png").arg(pictureBase).arg(i % 10), 640 + 40 * (i % 5),
                360 + 60 * (i % 3));
        } else {
            QString text = QStringLiteral("第%1条：这道题的答案是多少？").arg(i + 1);
            if (i % 3 == 0) {
                text += QStringLiteral("[微笑][OK]大家加油[星星]");
            }
            if (i % 7 == 0) {
                text = text.repeated(4);
            }
            message = FakeImClient::groupTextMessage(kGroup, sender, text);
        }
        message.status = ImMessageStatus::Sent;
        message.isSelf = sender == QLatin1String("100232");
        message.timestamp = QDateTime::currentDateTimeUtc().addSecs(-60 * (100 - i));
        messages.prepend(message);
    }
    return messages;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

struct Run {
    double shown = 0;    // history in, laid out, first screen drawn
    double allDrawn = 0; // every row drawn once
};

Run run(QWidget& window) {
    Run result;
    JK_ChatViewController chat;
    auto conversation = std::make_shared<TConversationCellData>();
    conversation->convId = kGroup;
    chat.setConversation(conversation);
    chat.setWindow(&window);
    QWidget* view = chat.view();
    view->setParent(&window);
    view->setGeometry(0, 33, 350, 517);
    view->show();
    chat.setWidth(350);
    QImage canvas(window.size() * window.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(window.devicePixelRatioF());
    // The view's own load first.
    if (!QTest::qWaitFor([&chat] { return chat.historyMessageArray().size() == 100; }, 5000)) {
        std::fprintf(stderr, "the history did not arrive\n");
        std::exit(1);
    }

    QElapsedTimer timer;
    timer.start();
    chat.loadMessage();
    while (chat.historyMessageArray().size() != 100) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    window.render(&canvas);
    result.shown = timer.nsecsElapsed() / 1e6;

    timer.restart();
    QScrollBar* bar = chat.tableView()->verticalScrollBar();
    for (int top = 0;; top += bar->pageStep()) {
        bar->setValue(top);
        window.render(&canvas);
        if (top >= bar->maximum()) {
            break;
        }
    }
    result.allDrawn = timer.nsecsElapsed() / 1e6;
    return result;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int runs = 21;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0 && i + 1 < args.size()) {
        runs = qMax(1, args.at(i + 1).toInt());
    }

    QList<QByteArray> pictures;
    for (int i = 0; i <= 10; ++i) {
        pictures << picture(i);
    }
    LocalHttpServer server;
    server.listen();
    // The pictures come from the service's own endpoint, as the sandbox's files do.
    const ServiceEnvironment service(server.baseUrl() + QStringLiteral("/api"));
    server.setHandler([&pictures](const LocalHttpServer::Request& request) {
        LocalHttpServer::Response response;
        response.contentType = "image/png";
        response.body = pictures.value(QString::fromLatin1(request.path).mid(2).chopped(4).toInt());
        return response;
    });
    int loaded = 0;
    for (int i = 0; i <= 10; ++i) {
        ImageLoader::shared()->loadImage(QStringLiteral("%1/p%2.png").arg(server.baseUrl()).arg(i), nullptr,
                                         [&loaded](const QPixmap&) { ++loaded; });
    }
    if (!QTest::qWaitFor([&loaded] { return loaded == 11; }, 10000)) {
        std::fprintf(stderr, "the pictures did not load\n");
        return 1;
    }

    FakeImClient im;
    ImClient::setSharedInstance(&im);
    im.initialise(1, ImConfig{});
    bool ready = false;
    im.login(QStringLiteral("100232"), QStringLiteral("sig"),
             [&im, &ready] { im.joinGroup(kGroup, QString(), [&ready] { ready = true; }, {}); }, {});
    if (!QTest::qWaitFor([&ready] { return ready; }, 5000)) {
        std::fprintf(stderr, "no session\n");
        return 1;
    }
    const QList<ImMessage> messages = history(server.baseUrl());
    const auto pictureCount = std::count_if(messages.cbegin(), messages.cend(), [](const ImMessage& m) {
        return m.elementType == ImElementType::Image;
    });
    const auto emojiCount = std::count_if(messages.cbegin(), messages.cend(), [](const ImMessage& m) {
        return m.text.contains(QLatin1Char('['));
    });
    im.setHistory(kGroup, messages);

    QWidget window;
    window.setWindowTitle(QStringLiteral("聊天室"));
    window.resize(350, 550);
    window.show();
    run(window); // warm-up
    QList<double> shown;
    QList<double> allDrawn;
    for (int i = 0; i < runs; ++i) {
        const Run r = run(window);
        shown << r.shown;
        allDrawn << r.allDrawn;
    }
    std::printf(
        "chat, 100 messages (%d pictures, emoji in %d texts): laid out and drawn, median %.1f ms over %d "
        "runs (budget 50 ms)\n",
        int(pictureCount), int(emojiCount), median(shown), runs);
    std::printf("chat, all 100 rows drawn by scrolling through them: median %.1f ms\n", median(allDrawn));
    reportWorstChatMessages(im, kGroup, window, QStringLiteral("%1/p10.png").arg(server.baseUrl()),
                            qMax(3, runs / 3));
    reportHugeChatPictures(im, kGroup, window, 10);
    ImClient::setSharedInstance(nullptr);
    return 0;
}
