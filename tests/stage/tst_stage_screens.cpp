// The five layouts with a teacher and classmates whose cameras show test pictures: every seated
// person's picture is drawn in the tile of their seat, free seats show their placeholders.
// With DOLMESK_SCREENSHOT_DIR set, each layout is also written there as a PNG.
#include "StageFixture.h"
#include "cloud/rtc/RtcVideoView.h"
#include "stage/JK_StudentCameraView.h"

#include <QDir>
#include <QPainter>
#include <QtTest>

namespace {

QColor colourOf(const QString& userId) {
    if (userId.isEmpty()) {
        return QColor(0x3A, 0x7B, 0xD5); // the own camera
    }
    if (userId == StageFixture::kTeacher) {
        return QColor(0xD9, 0x6A, 0x2B);
    }
    return QColor::fromHsv((userId.right(1).toInt() * 47) % 360, 140, 200);
}

QImage testPicture(const QString& userId) {
    QImage picture(480, 270, QImage::Format_RGB32);
    picture.fill(colourOf(userId));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(60);
    painter.setFont(font);
    painter.drawText(QRect(0, 20, 480, 90), Qt::AlignCenter,
                     userId.isEmpty() ? QStringLiteral("me") : userId);
    return picture;
}

bool near(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 && qAbs(a.blue() - b.blue()) < 12;
}

} // namespace

class TestStageScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutsShowEveryoneInTheirSeat_data();
    void layoutsShowEveryoneInTheirSeat();
};

void TestStageScreens::layoutsShowEveryoneInTheirSeat_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<qint64>("pricePlan");
    QTest::addColumn<QRect>("stageRect");
    QTest::addColumn<int>("classmates");
    QTest::addColumn<QString>("mainSpeaker");
    QTest::addColumn<QStringList>("expected");
    const QString t = StageFixture::kTeacher;
    const QString s = StageFixture::kStudent;
    const auto c = [](int i) { return StageFixture::classmate(i); };
    QTest::newRow("1 teacher main") << 1 << qint64(0) << QRect(0, 25, 1280, 695) << 4 << t
                                    << QStringList{t, s, c(1), c(2), c(3), c(4), ""};
    QTest::newRow("1 classmate main") << 1 << qint64(0) << QRect(0, 25, 1280, 695) << 4 << c(3)
                                      << QStringList{c(3), t, s, c(1), c(2), c(4), ""};
    QTest::newRow("1 two tiles") << 1 << qint64(1) << QRect(0, 25, 1280, 695) << 2 << t
                                 << QStringList{t, s, c(1), c(2), "", "", ""};
    QTest::newRow("2 side strip") << 2 << qint64(0) << QRect(980, 25, 300, 695) << 4 << t
                                  << QStringList{t, s, c(1), c(2), c(3), c(4), ""};
    QTest::newRow("2 two tiles") << 2 << qint64(1) << QRect(980, 25, 300, 695) << 1 << t
                                 << QStringList{t, s, c(1), "", "", "", ""};
    QTest::newRow("3 row") << 3 << qint64(0) << QRect(0, 25, 1280, 140) << 5 << t
                           << QStringList{t, s, c(1), c(2), c(3), c(4), c(5)};
    QTest::newRow("4 teacher right") << 4 << qint64(0) << QRect(0, 25, 1280, 200) << 3 << t
                                     << QStringList{t, s, c(1), c(2), c(3), "", ""};
    QTest::newRow("5 frame") << 5 << qint64(0) << QRect(0, 25, 1280, 695) << 3 << s
                             << QStringList{s, t, c(1), c(2), c(3), "", ""};
}

void TestStageScreens::layoutsShowEveryoneInTheirSeat() {
    QFETCH(int, layout);
    QFETCH(qint64, pricePlan);
    QFETCH(QRect, stageRect);
    QFETCH(int, classmates);
    QFETCH(QString, mainSpeaker);
    QFETCH(QStringList, expected);

    StageFixture f;
    f.build(QSize(1280, 720));
    f.host->setObjectName(QStringLiteral("classWindow"));
    f.host->setStyleSheet(QStringLiteral("QWidget#classWindow { background: #F4F5F7; }"));
    f.stage->setGeometry(stageRect);
    f.engine()->testPictures = testPicture;
    f.enter(layout, mainSpeaker, 1, pricePlan);
    f.arrives(StageFixture::kTeacher);
    for (int i = 1; i <= classmates; ++i) {
        f.arrives(StageFixture::classmate(i));
    }
    f.stage->changeUI();
    QTest::qWait(600); // the delayed passes
    QCOMPARE(f.seats(), expected);

    const QImage shot = f.host->grab().toImage();
    const QString folder = qEnvironmentVariable("DOLMESK_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        const QString name =
            QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        shot.save(folder + QStringLiteral("/stage-%1.png").arg(name));
    }

    // Every visible seat in use shows its person's picture at its centre.
    for (int seat = 0; seat < expected.size(); ++seat) {
        JK_StudentCameraView* tile = f.tile(seat);
        if (tile->width() == 0 || expected.at(seat).isEmpty()) {
            continue;
        }
        const QString id = expected.at(seat) == StageFixture::kStudent ? QString() : expected.at(seat);
        const QPoint centre =
            tile->mapTo(f.host.get(), tile->rect().center() + QPoint(0, tile->height() / 5));
        QVERIFY2(near(shot.pixelColor(centre), colourOf(id)),
                 qPrintable(QStringLiteral("seat %1 (%2) shows %3")
                                .arg(seat)
                                .arg(expected.at(seat), shot.pixelColor(centre).name())));
    }
}

QTEST_MAIN(TestStageScreens)
#include "tst_stage_screens.moc"
