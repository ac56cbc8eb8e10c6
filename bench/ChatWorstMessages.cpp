/*
 * Receives costly messages into a real chat view and times them up to the drawn row. The first
 * report repeats a text, a width change and a picture over several runs and prints medians; the
 * second serves large files itself and separates the first draw, the loading after it and later
 * layouts. Both build a new Chat for each case, which needs a client that delivers at least 100
 * messages of history. Drawing goes through window.render into the chat's canvas, so it happens
 * inside the timed call and not at some later paint event.
 */
#include "ChatWorstMessages.h"

#include "GuiThreadMeter.h"
#include "ResidentMemory.h"
#include "chat/JK_ChatTableView.h"
#include "chat/JK_ChatViewController.h"
#include "chat/JK_MessageCell.h"
#include "core/NSImage.h"
#include "core/RoundImageView.h"
#include "fakes/FakeImClient.h"
#include "platform/ImageLoader.h"
#include "support/CountingPictureServer.h"
#include "support/LargePictures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QNetworkReply>
#include <QTest>
#include <QThreadPool>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Sorts its own copy and takes the upper middle value: of four values, the third. The list must
// not be empty, so the reports need at least one run.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QString worstText(int index) {
    // 1,499 tokens of 8 bytes in UTF-8 make 11,992 bytes, and "[OK]" with the index brings it to
    // 1,500 tokens and about 12 KB. The index makes the texts differ from each other.
    return QStringLiteral("[微笑]").repeated(1499) + QStringLiteral("[OK]%1").arg(index);
}

// A conversation opened in the given window, ready to measure once the constructor returns: the
// view is placed and shown, and the history is in the list.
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
        // Sized in device pixels and then told the ratio, so that drawing keeps the window's own
        // coordinates: a window 400 wide at ratio 2 gets a canvas of 800 pixels.
        canvas = QImage(window.size() * window.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(window.devicePixelRatioF());
        // A chat with a shorter history would give figures that cannot be compared, so the whole
        // program ends if 100 messages are not there within 5 s.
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
    // Draws the whole window at once, so the elapsed time covers the layout the message caused as
    // well as the painting.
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
        // Run 2 uses the indexes 200 to 299, so no text comes twice in the whole measurement.
        text << receiveAndDraw(
            im, FakeImClient::groupTextMessage(group, QStringLiteral("t1001"), worstText(100 * run)), chat,
            window);
        // The other 99 texts are received without being timed; they fill the list for the width
        // change below.
        for (int i = 1; i < 100; ++i) {
            im.receive(
                FakeImClient::groupTextMessage(group, QStringLiteral("t1001"), worstText(100 * run + i)));
        }
        QElapsedTimer timer;
        timer.start();
        chat.controller.setWidth(300 + run % 2); // a width these texts were not measured at
        window.render(&chat.canvas);
        resize << timer.nsecsElapsed() / 1e6;

        // Read after the texts, so that the difference holds the picture message alone.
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

namespace {

struct HugeFile {
    const char* name;
    QByteArray path;
    QByteArray bytes;
};

QByteArray jpeg(QSize size, const QColor& colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Whether the loader has nothing in flight: no reply open, no picture being decoded. Then what it
// has to hand over is posted, and handed over once events are processed.
bool loaderSettled() {
    // Relies on the loader owning its replies and its thread pool as child objects, as it looks
    // for both there. A finished reply may still have its picture in decoding, which is why the
    // pool is asked as well.
    ImageLoader* loader = ImageLoader::shared();
    for (const QNetworkReply* reply : loader->findChildren<QNetworkReply*>()) {
        if (!reply->isFinished()) {
            return false;
        }
    }
    // Without a pool nothing can be decoding, so null counts as settled.
    const QThreadPool* decoder = loader->findChild<QThreadPool*>();
    return !decoder || decoder->activeThreadCount() == 0;
}

// What the GUI thread spent while the loader worked (the fetch, the decoding, the picture handed
// over and drawn), over one or more stretches.
struct Loading {
    // Added up over the stretches, while the other three keep the largest value: stretches of 4 ms
    // and 6 ms give 10 here, and blocks of 3 ms and 5 ms give 5.
    double cpuMs = 0;
    double longestCpuMs = 0;
    double longestMs = 0;
    double peakMb = 0;
};

// Lets the loader finish what the last layout asked of it and draws the chat, measured.
void settleMeasured(Loading& loading, Chat& chat, QWidget& window) {
    // Measures from its construction, so nothing may be put between it and the wait that should
    // not count.
    GuiThreadMeter meter;
    meter.waitFor(loaderSettled, 300000);
    // When the loader is already settled, waitFor returns without running an event loop. These two
    // calls make sure its results still reach the chat before the drawing.
    QCoreApplication::sendPostedEvents(); // what the loader handed over
    QCoreApplication::processEvents();
    window.render(&chat.canvas);
    // The CPU time and the peak are worked out only here, so the meter has to be stopped before it
    // is read.
    meter.stop();
    loading.cpuMs += meter.cpuMs();
    loading.longestCpuMs = qMax(loading.longestCpuMs, meter.longestBlockCpuMs());
    loading.longestMs = qMax(loading.longestMs, meter.longestBlockMs());
    loading.peakMb = qMax(loading.peakMb, meter.peakMb());
}

void reportHuge(FakeImClient& im, const QString& group, QWidget& window, CountingPictureServer& server,
                const HugeFile& file, bool asAvatar, int relayouts) {
    Chat chat(group, window);
    // The same file is used first as a picture and then as an avatar; an emptied cache makes each
    // case start with a fetch of its own.
    ImageLoader::shared()->clearCache();
    const QString address = server.serve(file.path, file.bytes);
    ImMessage message =
        asAvatar
            ? FakeImClient::groupTextMessage(group, QStringLiteral("100231"), QStringLiteral("看我的头像"))
            : FakeImClient::groupImageMessage(group, QStringLiteral("100231"), address, 1, 1);
    if (asAvatar) {
        message.senderFaceUrl = address;
    }
    // The server counts by path over both cases, so the earlier count is taken off: 1 before and 2
    // afterwards means one fetch here.
    const int fetchesBefore = server.fetches(file.path);
    const double received = receiveAndDraw(im, message, chat, window);
    Loading first;
    settleMeasured(first, chat, window);
    const int firstFetches = server.fetches(file.path) - fetchesBefore;

    JK_ChatTableView* table = chat.controller.tableView();
    // The message just received is the last row. If that row has no cell of this type, the picture
    // stays null and is reported as not shown.
    const auto* cell = qobject_cast<JK_MessageCell*>(table->viewAtRow(table->rowCount() - 1));
    const QPixmap shown = !cell      ? QPixmap()
                          : asAvatar ? cell->headerImageV()->pixmap()
                                     : cell->messageImageV()->pixmap();
    // Compared by content, so a cell that fell back to the default portrait counts as not shown
    // although it does hold a picture.
    const bool placeholder =
        shown.isNull() || shown.toImage() == NSImage::imageNamed(QStringLiteral("Student_Default")).toImage();
    const QString outcome = placeholder
                                ? QStringLiteral("not shown")
                                : QStringLiteral("shown from %1 x %2").arg(shown.width()).arg(shown.height());

    Loading later;
    for (int i = 0; i < relayouts; ++i) {
        // Goes 349, 348, 349 and so on, so each pass differs from the width before it, including
        // the 350 at the start.
        chat.controller.setWidth(350 - (i % 2) - 1); // every row in sight filled again
        // Drawn before the meter starts, so `later` holds only the loading that this layout set
        // off and the drawing after it.
        window.render(&chat.canvas);
        settleMeasured(later, chat, window);
    }
    std::printf(
        "chat, %s as %s: received and drawn in %.1f ms; loading it: GUI thread %.1f ms CPU, longest "
        "block %.1f ms CPU (%.1f ms wall), peak %+.1f MB, %d fetch(es), %s; %d layouts after: GUI "
        "thread %.1f ms CPU in loading, longest block %.1f ms CPU (%.1f ms wall), peak %+.1f MB, %d more "
        "fetch(es) (budget 20 ms, 20 MB)\n",
        file.name, asAvatar ? "the avatar" : "a picture stating 1 x 1", received, first.cpuMs,
        first.longestCpuMs, first.longestMs, first.peakMb, firstFetches, qPrintable(outcome), relayouts,
        later.cpuMs, later.longestCpuMs, later.longestMs, later.peakMb,
        server.fetches(file.path) - fetchesBefore - firstFetches);
    // Shows each row as soon as it is measured, even when the output goes to a pipe or a file.
    std::fflush(stdout);
}

} // namespace

void reportHugeChatPictures(FakeImClient& im, const QString& group, QWidget& window, int relayouts) {
    CountingPictureServer server;
    if (!server.listen()) {
        std::fprintf(stderr, "no picture server\n");
        return;
    }
    const QColor colour(40, 110, 200);
    // The files are one flat colour and compress well, but at 4 bytes a pixel the 16,000 x 4,000
    // ones decode to 256 MB and the 4,000 x 4,000 one to 64 MB.
    QList<HugeFile> files{
        {"PNG 300 x 150 (an ordinary picture, for comparison)", "/h0.png",
         LargePictures::png({300, 150}, colour)},
        {"PNG 7,900 x 7,900", "/h1.png", LargePictures::png({7900, 7900}, colour)},
        {"PNG 16,000 x 4,000", "/h2.png", LargePictures::png({16000, 4000}, colour)},
        {"JPEG 7,900 x 7,900", "/h3.jpg", jpeg({7900, 7900}, colour)},
        {"JPEG 16,000 x 4,000", "/h4.jpg", jpeg({16000, 4000}, colour)},
        {"PNG 4,000 x 4,000", "/h5.png", LargePictures::png({4000, 4000}, colour)},
    };
    for (const HugeFile& file : std::as_const(files)) {
        for (const bool asAvatar : {false, true}) {
            reportHuge(im, group, window, server, file, asAvatar, relayouts);
        }
    }
}
