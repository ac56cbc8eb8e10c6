/*
 * Runs a test room in one process and its sending members in another. startServer launches this
 * same program with "--server" and reads the address and process id from the line that serveRoom
 * prints. publish then joins the members and feeds them pictures and sound from timers on one
 * event loop. The room handlers and the timers share one list of publishers, in which null stands
 * for a member who cannot send at the moment.
 */
#include "RtcBenchRoom.h"

#include "RtcBenchShare.h"
#include "RtcFrameStamp.h"
#include "cloud/rtc/RtcPcm.h"
#include "cloud/rtc/send/JanusPublisher.h"
#include "cloud/rtc/signalling/JanusRoom.h"
#include "platform/TerminationWatcher.h"
#include "support/RtcTestRoomServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// 20 ms of a voice-like sound, 16 kHz mono: the harmonics of a wandering pitch, with a syllable's
// rise and fall four times a second. Opus' in-band FEC is made for speech (the encoder adds the
// copy for the next packet to frames it hears as speech); a steady tone would get almost none.
QByteArray voice(int chunk) {
    QByteArray pcm(320 * 2, Qt::Uninitialized);
    for (int i = 0; i < 320; ++i) {
        // Time runs on across the chunks, so one joins the next without a jump: chunk 50 starts at
        // sample 16,000, which is 1 s.
        const double t = double(chunk * 320 + i) / RtcPcm::kWireRate;
        // The phase of a pitch of 140 Hz +/- 25 Hz (0.7 Hz) +/- 10 Hz (3.1 Hz).
        const double phase = 2 * M_PI * 140 * t - 25 / 0.7 * std::cos(2 * M_PI * 0.7 * t) -
                             10 / 3.1 * std::cos(2 * M_PI * 3.1 * t);
        double v = 0;
        // Gives 49 harmonics, the highest at 6,860 Hz for the middle pitch, each weaker in
        // proportion to its number.
        for (int h = 1; h * 140 < 7000; ++h) {
            v += std::sin(h * phase) / h * (1 + 0.8 * std::sin(2 * M_PI * (0.3 + h * 0.05) * t));
        }
        const double syllable = 0.5 + 0.5 * std::sin(2 * M_PI * 4 * t);
        // Fits 16 bits: with all 49 harmonics at their peak together the sum stays below 8.1,
        // which makes a sample of less than 16,200.
        qToLittleEndian(qint16(2000 * syllable * v), pcm.data() + 2 * i);
    }
    return pcm;
}

} // namespace

int RtcBenchRoom::serveRoom() {
    // Terminated, the event loop ends and the server stops its Janus.
    TerminationWatcher termination;
    QObject::connect(&termination, &TerminationWatcher::requested, qApp, &QCoreApplication::quit);
    RtcTestRoomServer server(RtcTestRoomServer::InProcess, RtcTestRoomServer::OwnJanus);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Has to be the first line on standard output, with single spaces between its fields, because
    // startServer reads one line and splits it there.
    std::printf("SERVER %s %lld\n", qPrintable(server.url().toString()),
                static_cast<long long>(server.janusPid()));
    RtcBenchShare::describeServer(server);
    // Output to a pipe is buffered; without the flush startServer would wait until its time-out.
    std::fflush(stdout);
    return QCoreApplication::exec();
}

bool RtcBenchRoom::startServer(QProcess& process, QUrl* url, qint64* janusPid) {
    // The server's errors go straight to this program's error output, while its standard output
    // stays readable for the SERVER line.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--server")});
    if (!process.waitForReadyRead(20000)) {
        std::fprintf(stderr, "the room server did not start\n");
        return false;
    }
    const QStringList line = QString::fromLatin1(process.readLine()).trimmed().split(QLatin1Char(' '));
    *url = QUrl(line.value(1));
    *janusPid = line.value(2).toLongLong();
    // A short or different line leaves the address empty, which is not valid, so it ends as a
    // failure too.
    return url->isValid();
}

int RtcBenchRoom::publish(const QUrl& server, const Members& members) {
    // The handlers hold this list by reference and find their member by index, so its length has
    // to stay as it is.
    QList<JanusPublisher*> publishers(members.count, nullptr); // by member, once it is in the room
    for (int i = 0; i < members.count; ++i) {
        auto* room = new JanusRoom(qApp);
        room->setServer(server);
        // Runs again after a restart, and then gives the member a new publisher in the same place.
        QObject::connect(room, &JanusRoom::entered, room, [room, &publishers, members, i] {
            JanusPublisher::Options options;
            options.loopbackOnly = true;
            options.camera = {members.size, members.fps, members.bitrateKbps};
            auto* publisher = new JanusPublisher(room->connection(), room->handle(), options, room);
            // A connection that fails (ICE, on a lossy network) is made again, as the client does.
            QObject::connect(publisher, &JanusPublisher::failed, room,
                             [room, &publishers, i, publisher](const QString& why) {
                                 std::fprintf(
                                     stderr, "member%d: the sending connection failed (%s); entering again\n",
                                     i, qPrintable(why));
                                 // Emptied first, so that the timers push nothing more into it.
                                 // The deletion waits for the event loop because the signal comes
                                 // from this very publisher.
                                 publishers[i] = nullptr;
                                 publisher->deleteLater();
                                 room->restart(why);
                             });
            publisher->start();
            publisher->setSending(members.sound, true, false);
            publishers[i] = publisher;
        });
        QObject::connect(room, &JanusRoom::connectionLost, room, [&publishers, i] {
            // Takes the publisher out and empties its place in one step; after a failure handled
            // above it finds null and does nothing.
            if (JanusPublisher* publisher = std::exchange(publishers[i], nullptr)) {
                publisher->deleteLater();
            }
        });
        room->join({1400, memberId(i), members.room, signatureOf(memberId(i))});
    }
    int frame = 0;
    QTimer pictures;
    pictures.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pictures, &QTimer::timeout, [&] {
        for (int i = 0; i < publishers.size(); ++i) {
            if (publishers.at(i)) {
                publishers.at(i)->pushCamera(picture(members.size, i, frame));
            }
        }
        // Counts on whether or not anyone is in the room, so a member who enters again continues
        // at the current frame.
        ++frame;
    });
    // Whole milliseconds: 30 pictures a second become an interval of 33 ms. The rate must not be
    // zero.
    pictures.start(1000 / members.fps);
    int chunk = 0;
    QTimer sound;
    sound.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sound, &QTimer::timeout, [&] {
        // Made once for each tick and given to all members, so they speak in unison. The 20 ms
        // interval matches the length of a chunk.
        const QByteArray pcm = voice(chunk++);
        for (JanusPublisher* publisher : std::as_const(publishers)) {
            if (publisher) {
                publisher->pushSound(pcm);
            }
        }
    });
    if (members.sound) {
        sound.start(20);
    }
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] { reportSending(publishers); });
    if (members.report) {
        report.start(1000);
    }
    return QCoreApplication::exec();
}

// "SENT <member> <ms since 1970> <bytes the camera sent> <the camera's bitrate now, kbit/s>", once a
// second for every member in the room.
void RtcBenchRoom::reportSending(const QList<JanusPublisher*>& publishers) {
    for (int i = 0; i < publishers.size(); ++i) {
        // The statistics may arrive after the publisher has been deleted; the guarded pointer lets
        // the callback notice that and print nothing.
        QPointer<JanusPublisher> publisher = publishers.at(i);
        if (!publisher) {
            continue;
        }
        publisher->collectStats([publisher, i](const QList<QVariantMap>& stats) {
            if (!publisher) {
                return;
            }
            qint64 bytes = 0;
            // Adds up the outgoing streams that belong to the camera, leaving out those of other
            // kinds.
            for (const QVariantMap& s : stats) {
                if (s.value(QStringLiteral("stat")).toString() == QLatin1String("outbound-rtp") &&
                    publisher->streamOfSsrc(s.value(QStringLiteral("ssrc")).toLongLong()) ==
                        JanusPublisher::Camera) {
                    bytes += s.value(QStringLiteral("bytes-sent")).toLongLong();
                }
            }
            std::printf("SENT %d %lld %lld %d\n", i,
                        static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                        static_cast<long long>(bytes), publisher->cameraBitrate());
            std::fflush(stdout);
        });
    }
}

void RtcBenchRoom::stop(QProcess& process) {
    // Asked to end first, so that serveRoom can leave its event loop and stop its Janus; killed
    // only if that takes more than 5 s.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

QImage RtcBenchRoom::picture(const QSize& size, int member, int frame) {
    QImage image(size, QImage::Format_RGB32);
    // Members start 50 degrees of hue apart and move one degree a frame: member 2 at frame 300 has
    // 400 % 360, which is 40.
    image.fill(QColor::fromHsv((member * 50 + frame) % 360, 100, 210));
    QPainter painter(&image);
    // The bar moves 6 pixels a frame and starts again at the left edge: 640 wide, frame 107 puts
    // it at 642 % 640, which is 2.
    painter.fillRect(QRect(frame * 6 % size.width(), 0, 30, size.height()), Qt::white);
    painter.fillRect(QRect(size.width() / 12, size.height() * 4 / 9, size.height() / 3, size.height() / 3),
                     Qt::darkBlue);
    painter.end();
    // Drawn last, so that nothing covers it. The time keeps only its low 32 bits, which wrap about
    // every 49.7 days, so differences have to be taken in 32 bits.
    RtcFrameStamp::draw(image, uint32_t(QDateTime::currentMSecsSinceEpoch()), uint32_t(frame));
    return image;
}
