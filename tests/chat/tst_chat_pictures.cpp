// A classmate's huge pictures in the class chat: a flood of picture messages that state 1 x 1 but
// name a 7,900 x 7,900 file, each with an avatar file of the same size. However often the list fills
// its rows again, each file is fetched once and shown at the size of its view; the picture viewer
// shows it fitted to the screen; a picture that cannot be shown keeps the avatar's placeholder.
#include "ChatTestSupport.h"
#include "chat/JK_ChatTableView.h"
#include "chat/JK_ChatViewController.h"
#include "chat/JK_CheckBigImageWindowController.h"
#include "chat/JK_FitImageView.h"
#include "chat/JK_MessageCell.h"
#include "core/NSImage.h"
#include "core/RoundImageView.h"
#include "fakes/FakeImClient.h"
#include "platform/ImageLoader.h"
#include "support/CountingPictureServer.h"
#include "support/LargePictures.h"

#include <QScreen>
#include <QtTest>
#include <memory>

namespace {

const QString kGroup = QStringLiteral("g1");
const QString kClassmate = QStringLiteral("100231");
const QColor kPictureColour(200, 40, 40);
const QColor kFaceColour(40, 160, 60);

QSize devicePixels(const QWidget* view) {
    return (QSizeF(view->size()) * view->devicePixelRatioF()).toSize();
}

// Whether `picture` fills `view` (without distortion, its middle part shown) and is no larger than
// that needs.
bool shownAtViewSize(const QPixmap& picture, const QWidget* view) {
    const QSize box = devicePixels(view);
    const QSize size = picture.size();
    return size.width() >= box.width() && size.height() >= box.height() &&
           qMin(size.width() - box.width(), size.height() - box.height()) <= 1;
}

bool near(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 && qAbs(a.blue() - b.blue()) < 12;
}

} // namespace

class TestChatPictures : public QObject {
    Q_OBJECT

private:
    ChatSettings m_settings;
    std::unique_ptr<CountingPictureServer> m_files;
    std::unique_ptr<FakeImClient> m_im;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<JK_ChatViewController> m_chat;
    QString m_picture;
    QString m_face;

    void makeChat() {
        m_window = std::make_unique<QWidget>();
        m_chat = std::make_unique<JK_ChatViewController>();
        QVERIFY(showChat(*m_window, *m_chat, kGroup));
    }

    ImMessage hugePicture(const QString& url, const QString& face) const {
        ImMessage message = FakeImClient::groupImageMessage(kGroup, kClassmate, url, 1, 1);
        message.senderFaceUrl = face;
        return message;
    }

    // `count` messages of the classmate, every other one the huge picture, the others texts; the
    // list takes each in and lays itself out again, and the cells of texts go to pictures.
    void flood(int count) {
        for (int i = 0; i < count; ++i) {
            if (i % 2 == 0) {
                m_im->receive(hugePicture(m_picture, m_face));
            } else {
                ImMessage text = FakeImClient::groupTextMessage(
                    kGroup, kClassmate,
                    QStringLiteral("第%1条：这道题的答案是多少？大家一起来想一想吧").arg(i));
                text.senderFaceUrl = m_face;
                m_im->receive(text);
            }
            if (i % 20 == 0) {
                QCoreApplication::processEvents();
            }
        }
    }

    QList<JK_MessageCell*> visibleCells() const {
        QList<JK_MessageCell*> cells;
        JK_ChatTableView* table = m_chat->tableView();
        for (int row : table->visibleRows()) {
            if (auto* cell = qobject_cast<JK_MessageCell*>(table->viewAtRow(row))) {
                cells << cell;
            }
        }
        return cells;
    }

private Q_SLOTS:
    void init() {
        m_files = std::make_unique<CountingPictureServer>();
        QVERIFY(m_files->listen());
        ImageLoader::shared()->clearCache();
        m_picture = m_files->serve("/picture.png", LargePictures::png({7900, 7900}, kPictureColour));
        m_face = m_files->serve("/face.png", LargePictures::png({7900, 7900}, kFaceColour));
        m_im = std::make_unique<FakeImClient>();
        QVERIFY(startFakeSession(*m_im, QStringLiteral("100232"), {kGroup}));
    }

    void cleanup() {
        m_chat.reset();
        m_window.reset();
        ImClient::setSharedInstance(nullptr);
        m_im.reset();
        m_files.reset();
    }

    // 300 messages, half of them pictures, the list laid out again after each: one fetch of each file.
    void floodFetchesEachFileOnce() {
        makeChat();
        flood(200);
        const auto allShown = [this] {
            const QList<JK_MessageCell*> cells = visibleCells();
            return !cells.isEmpty() && std::all_of(cells.cbegin(), cells.cend(), [](JK_MessageCell* cell) {
                const bool picture = cell->message()->elementType == JK_MessageModel::kPicture;
                return (!picture || !cell->messageImageV()->pixmap().isNull()) &&
                       near(cell->headerImageV()->pixmap().toImage().pixelColor(2, 2), kFaceColour);
            });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(
            allShown(),
            qPrintable(QStringLiteral("not shown; the picture fetched %1 times, the avatar %2")
                           .arg(m_files->fetches("/picture.png"))
                           .arg(m_files->fetches("/face.png"))),
            60000);
        // Once they are known, more of them and a width change fill the rows again.
        flood(100);
        m_chat->setWidth(340);
        QVERIFY(allShown());
        QCOMPARE(m_files->fetches("/picture.png"), 1);
        QCOMPARE(m_files->fetches("/face.png"), 1);
        for (JK_MessageCell* cell : visibleCells()) {
            if (cell->message()->elementType != JK_MessageModel::kPicture) {
                continue;
            }
            const QPixmap picture = cell->messageImageV()->pixmap();
            QVERIFY2(
                shownAtViewSize(picture, cell->messageImageV()),
                qPrintable(QStringLiteral("picture %1 x %2").arg(picture.width()).arg(picture.height())));
            QVERIFY(near(picture.toImage().pixelColor(picture.width() / 2, picture.height() / 2),
                         kPictureColour));
            const QPixmap face = cell->headerImageV()->pixmap();
            QVERIFY2(shownAtViewSize(face, cell->headerImageV()),
                     qPrintable(QStringLiteral("avatar %1 x %2").arg(face.width()).arg(face.height())));
        }
    }

    // A picture and an avatar that fail: the avatar keeps its placeholder, the picture view stays
    // empty, and neither is fetched again as the list fills its rows.
    void failedPicturesFetchedOnce() {
        const QString missing = m_files->serve("/missing.png", "gone", 404);
        const QString wide = m_files->serve("/wide.png", LargePictures::png({20000, 10}, kFaceColour));
        makeChat();
        m_im->receive(hugePicture(missing, wide));
        JK_MessageCell* cell = visibleCells().value(0);
        QVERIFY(cell);
        QTRY_COMPARE_WITH_TIMEOUT(m_files->fetches("/missing.png") + m_files->fetches("/wide.png"), 2, 30000);
        // Both answers in: the loader has nothing left to do for either.
        int answers = 0;
        for (const QString& address : {missing, wide}) {
            ImageLoader::shared()->loadImage(address, nullptr, [&answers](const QPixmap&) { ++answers; });
        }
        QTRY_COMPARE_WITH_TIMEOUT(answers, 2, 30000);
        for (int i = 0; i < 20; ++i) {
            m_im->receive(hugePicture(missing, wide));
            QCoreApplication::processEvents();
        }
        QCOMPARE(m_files->fetches("/missing.png"), 1);
        QCOMPARE(m_files->fetches("/wide.png"), 1);
        for (JK_MessageCell* c : visibleCells()) {
            QVERIFY(c->messageImageV()->pixmap().isNull());
            QCOMPARE(c->headerImageV()->pixmap().toImage(),
                     NSImage::imageNamed(QStringLiteral("Student_Default")).toImage());
        }
    }

    // Opened large, the 7,900 x 7,900 picture is decoded to fit the screen.
    void viewerShowsItFittedToTheScreen() {
        JK_CheckBigImageWindowController viewer;
        viewer.setImageUrl(m_picture);
        viewer.showWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!viewer.imageView()->pixmap().isNull(), 60000);
        const QPixmap picture = viewer.imageView()->pixmap();
        const QScreen* screen = viewer.window()->screen();
        const QSize screenPixels = (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
        QVERIFY2(picture.width() <= screenPixels.width() && picture.height() <= screenPixels.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(picture.width()).arg(picture.height())));
        QVERIFY(picture.width() == screenPixels.width() || picture.height() == screenPixels.height());
        QVERIFY(
            near(picture.toImage().pixelColor(picture.width() / 2, picture.height() / 2), kPictureColour));
        QCOMPARE(m_files->fetches("/picture.png"), 1);
    }
};

QTEST_MAIN(TestChatPictures)
#include "tst_chat_pictures.moc"
