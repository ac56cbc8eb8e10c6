// The impaired network of the media benchmarks (the preload on Janus' UDP sockets, sandbox/janus/
// NetImpair*): a UDP echo preloaded with it, built as Janus' network layer is (GLib sockets, a GLib
// main loop waiting in poll), answers numbered datagrams from this test on loopback; what comes back
// shows that it loses, delays, keeps in order and caps what its settings say, per direction, and
// that a bad setting stops the process at once with a message naming it.
// GLib's headers first: Qt's keyword macros ("signals") would break them.
#include <gio/gio.h>

#include "support/ChildProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>
#include <algorithm>
#include <link.h>
#include <memory>
#include <vector>

namespace {

// The build folder (set by CTest; this program is in <build>/tests/rtc otherwise).
QString binaryDir() {
    return qEnvironmentVariable(
        "DOLMESK_BINARY_DIR",
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath());
}

// The address sanitizer's runtime this process has loaded, when it is a library of its own (the
// sanitizer build): a process with it must load it before any library it preloads, or the runtime
// stops it at once. Empty when there is none.
QString sanitizerRuntime() {
    QString path;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const QString name = QFileInfo(QString::fromLocal8Bit(info->dlpi_name)).fileName();
            if (name.startsWith(QLatin1String("libasan.so")) ||
                name.startsWith(QLatin1String("libclang_rt.asan"))) {
                *static_cast<QString*>(found) = QString::fromLocal8Bit(info->dlpi_name);
                return 1;
            }
            return 0;
        },
        &path);
    return path;
}

// The echo: every datagram goes back to where it came from.
int runEcho() {
    GError* error = nullptr;
    GSocket* socket =
        g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_DATAGRAM, G_SOCKET_PROTOCOL_UDP, &error);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    if (!socket || !g_socket_bind(socket, address, TRUE, &error)) {
        return 1;
    }
    g_socket_set_blocking(socket, FALSE);
    GSocketAddress* bound = g_socket_get_local_address(socket, &error);
    std::printf("%u\n", unsigned(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound))));
    std::fflush(stdout);
    GSource* source = g_socket_create_source(socket, G_IO_IN, nullptr);
    g_source_set_callback(source, G_SOURCE_FUNC(+[](GSocket* s, GIOCondition, gpointer) -> gboolean {
                              char data[2048];
                              for (;;) {
                                  GSocketAddress* from = nullptr;
                                  const gssize n =
                                      g_socket_receive_from(s, &from, data, sizeof(data), nullptr, nullptr);
                                  if (n < 0) {
                                      return G_SOURCE_CONTINUE;
                                  }
                                  g_socket_send_to(s, from, data, gsize(n), nullptr, nullptr);
                                  g_object_unref(from);
                              }
                          }),
                          nullptr, nullptr);
    g_source_attach(source, nullptr);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}

struct Echoed {
    int sent = 0;
    QList<int> numbers;  // in the order they came back
    QList<double> rttMs; // of each
    QList<qint64> atNs;  // when each came back
    qint64 bytes = 0;    // with IP and UDP headers

    double share() const { return sent ? double(numbers.size()) / sent : 0; }
    double rttPercentile(double p) const {
        QList<double> sorted = rttMs;
        std::sort(sorted.begin(), sorted.end());
        return sorted.isEmpty() ? -1 : sorted.at(qMin(sorted.size() - 1, qsizetype(p * sorted.size())));
    }
    bool inOrder() const { return std::is_sorted(numbers.begin(), numbers.end()); }
    // The mean length of the runs of consecutive datagrams that did not come back.
    double meanLossRun() const {
        int runs = 0;
        int lost = 0;
        int expected = 0;
        for (int n : numbers) {
            if (n > expected) {
                ++runs;
                lost += n - expected;
            }
            expected = n + 1;
        }
        return runs ? double(lost) / runs : 0;
    }
    double kbps() const {
        return atNs.size() > 1 ? bytes * 8.0 / (double(atNs.last() - atNs.first()) / 1e6) : 0;
    }
};

class Echo {
public:
    explicit Echo(const QString& settings) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& pair : settings.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        }
        const QString preload = binaryDir() + QStringLiteral("/sandbox/libdolmesk-netimpair.so");
        const QString runtime = sanitizerRuntime();
        env.insert(QStringLiteral("LD_PRELOAD"),
                   runtime.isEmpty() ? preload : runtime + QLatin1Char(':') + preload);
        process.setProcessEnvironment(env);
        ChildProcess::endWithTest(process);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--echo")});
    }
    ~Echo() {
        process.kill();
        process.waitForFinished();
    }
    // Its port; 0 (and why on stderr) when it did not start.
    quint16 port() {
        process.waitForReadyRead(10000);
        const quint16 port = quint16(process.readLine().trimmed().toUInt());
        if (!port) {
            qWarning("the echo did not start: %s", process.readAllStandardError().constData());
        }
        return port;
    }
    QProcess process;
};

// Sends count datagrams of the given size, perSecond of them a second (in small batches, so that a
// busy machine keeps the pace), from a socket of its own for each of echoed (all at once), and
// collects what comes back until a second has passed without anything.
void exchange(quint16 port, int count, int size, int perSecond, const QList<Echoed*>& echoed) {
    QVERIFY2(port != 0, "the echo did not start");
    std::vector<std::unique_ptr<QUdpSocket>> sockets;
    std::vector<QHash<int, qint64>> sentAt(echoed.size());
    QElapsedTimer clock;
    clock.start();
    qint64 lastNs = 0;
    for (qsizetype i = 0; i < echoed.size(); ++i) {
        sockets.push_back(std::make_unique<QUdpSocket>());
        QUdpSocket* socket = sockets.back().get();
        socket->bind(QHostAddress::LocalHost, 0);
        QObject::connect(socket, &QUdpSocket::readyRead, [&, socket, e = echoed.at(i), sent = &sentAt[i]] {
            while (socket->hasPendingDatagrams()) {
                const QByteArray d = socket->receiveDatagram().data();
                const int n = qFromBigEndian<qint32>(d.constData());
                lastNs = clock.nsecsElapsed();
                e->numbers.append(n);
                e->rttMs.append(double(lastNs - sent->value(n)) / 1e6);
                e->atNs.append(lastNs);
                e->bytes += d.size() + 28;
            }
        });
    }
    auto allSent = [&] {
        return std::all_of(echoed.cbegin(), echoed.cend(), [&](const Echoed* e) { return e->sent == count; });
    };
    QTimer sender;
    sender.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sender, &QTimer::timeout, [&] {
        const qint64 due = qMin<qint64>(count, 1 + clock.nsecsElapsed() * perSecond / 1000000000);
        for (qsizetype i = 0; i < echoed.size(); ++i) {
            for (Echoed* e = echoed.at(i); e->sent < due; ++e->sent) {
                QByteArray d(size, 'x');
                qToBigEndian<qint32>(e->sent, d.data());
                sentAt[i].insert(e->sent, clock.nsecsElapsed());
                sockets[i]->writeDatagram(d, QHostAddress::LocalHost, port);
            }
        }
        if (allSent()) {
            sender.stop();
            lastNs = clock.nsecsElapsed();
        }
    });
    sender.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(allSent() && clock.nsecsElapsed() - lastNs > 1000000000, 120000);
}

void exchange(quint16 port, int count, int size, int perSecond, Echoed& echoed) {
    exchange(port, count, size, perSecond, QList<Echoed*>{&echoed});
}

} // namespace

class TestRtcNetImpair : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lossEachWay_data();
    void lossEachWay();
    void delayAndJitterKeepTheOrder_data();
    void delayAndJitterKeepTheOrder();
    void rateCap();
    void rateCapPerPeer();
    void outageAtEachPeersStart();
    void badSettingsStopTheProcess_data();
    void badSettingsStopTheProcess();
};

void TestRtcNetImpair::lossEachWay_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<double>("share");       // of the datagrams that come back
    QTest::addColumn<double>("meanLossRun"); // at least
    QTest::newRow("none") << "" << 1.0 << 0.0;
    QTest::newRow("received") << "DOLMESK_IMPAIR_UP=loss=20,seed=3" << 0.8 << 1.0;
    QTest::newRow("sent") << "DOLMESK_IMPAIR_DOWN=loss=20,seed=4" << 0.8 << 1.0;
    QTest::newRow("both ways") << "DOLMESK_IMPAIR=loss=10,seed=5" << 0.81 << 1.0;
    QTest::newRow("one way overrides") << "DOLMESK_IMPAIR=loss=30 DOLMESK_IMPAIR_DOWN=loss=0" << 0.7 << 1.0;
    // Independent loss of 10 % makes runs of 1.1 on average.
    QTest::newRow("in bursts") << "DOLMESK_IMPAIR_UP=loss=10,burst=5,seed=6" << 0.9 << 3.0;
}

void TestRtcNetImpair::lossEachWay() {
    QFETCH(QString, settings);
    QFETCH(double, share);
    QFETCH(double, meanLossRun);
    Echo echo(settings);
    Echoed e;
    exchange(echo.port(), 2000, 100, 1000, e);
    if (QTest::currentTestFailed()) {
        return;
    }
    qInfo("%d of %d came back, losses in runs of %.2f", int(e.numbers.size()), e.sent, e.meanLossRun());
    QVERIFY2(qAbs(e.share() - share) <= 0.04, qPrintable(QString::number(e.share())));
    QVERIFY(e.meanLossRun() >= meanLossRun);
    QVERIFY(e.inOrder());
}

void TestRtcNetImpair::delayAndJitterKeepTheOrder_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<double>("least");  // round trip, ms
    QTest::addColumn<double>("most");   // without the machine's own delays
    QTest::addColumn<double>("spread"); // between the 10th and the 90th percentile, at least
    QTest::newRow("delay each way") << "DOLMESK_IMPAIR_UP=delay=40 DOLMESK_IMPAIR_DOWN=delay=60" << 100.0
                                    << 100.0 << 0.0;
    QTest::newRow("jitter") << "DOLMESK_IMPAIR=delay=50,jitter=20,seed=7" << 60.0 << 140.0 << 15.0;
}

void TestRtcNetImpair::delayAndJitterKeepTheOrder() {
    QFETCH(QString, settings);
    QFETCH(double, least);
    QFETCH(double, most);
    QFETCH(double, spread);
    Echo echo(settings);
    Echoed e;
    exchange(echo.port(), 500, 100, 250, e);
    if (QTest::currentTestFailed()) {
        return;
    }
    const double p10 = e.rttPercentile(0.1);
    const double p50 = e.rttPercentile(0.5);
    const double p90 = e.rttPercentile(0.9);
    qInfo("round trip min %.1f p10 %.1f p50 %.1f p90 %.1f ms", e.rttPercentile(0), p10, p50, p90);
    QCOMPARE(e.numbers.size(), e.sent);
    QVERIFY(e.inOrder());
    QVERIFY(e.rttPercentile(0) >= least - 0.5);
    // Delayed once each way, not twice (a loaded machine adds, but not another full delay).
    QVERIFY(p50 < most + least);
    QVERIFY(p90 - p10 >= spread);
}

void TestRtcNetImpair::rateCap() {
    // 1,000 datagrams of 228 bytes every 2 ms (912 kbit/s) back through a cap of 400 kbit/s: what
    // comes back comes at the cap, and what would wait in its queue longer than 250 ms is lost.
    Echo echo(QStringLiteral("DOLMESK_IMPAIR_DOWN=rate=400"));
    Echoed e;
    exchange(echo.port(), 1000, 200, 500, e);
    if (QTest::currentTestFailed()) {
        return;
    }
    qInfo("%d of %d came back at %.0f kbit/s, round trip p90 %.0f ms", int(e.numbers.size()), e.sent,
          e.kbps(), e.rttPercentile(0.9));
    QVERIFY2(e.kbps() > 400 * 0.85 && e.kbps() < 400 * 1.1, qPrintable(QString::number(e.kbps())));
    QVERIFY(e.share() < 0.7);
    QVERIFY(e.rttPercentile(0.9) >= 200);
    QVERIFY(e.inOrder());
}

void TestRtcNetImpair::rateCapPerPeer() {
    // Two peers sent 912 kbit/s each from one socket of the process through a cap of 400 kbit/s:
    // each has a link of its own, so each gets the whole cap, not a share of one.
    Echo echo(QStringLiteral("DOLMESK_IMPAIR_DOWN=rate=400"));
    Echoed first;
    Echoed second;
    exchange(echo.port(), 1000, 200, 500, {&first, &second});
    if (QTest::currentTestFailed()) {
        return;
    }
    for (const Echoed* e : {&first, &second}) {
        qInfo("%d of %d came back at %.0f kbit/s", int(e->numbers.size()), e->sent, e->kbps());
        QVERIFY2(e->kbps() > 400 * 0.85 && e->kbps() < 400 * 1.1, qPrintable(QString::number(e->kbps())));
        QVERIFY(e->inOrder());
    }
}

void TestRtcNetImpair::outageAtEachPeersStart() {
    // 1,000 datagrams in a second from one socket, then from another: of each, what was sent in
    // the first 400 ms after its first is lost on the way in, and everything after comes back.
    Echo echo(QStringLiteral("DOLMESK_IMPAIR_UP=outage=400"));
    const quint16 port = echo.port();
    for (int peer = 0; peer < 2; ++peer) {
        Echoed e;
        exchange(port, 1000, 100, 1000, e);
        if (QTest::currentTestFailed()) {
            return;
        }
        const int first = e.numbers.value(0, -1);
        qInfo("peer %d: %d of %d came back, the first %d", peer, int(e.numbers.size()), e.sent, first);
        QVERIFY2(first >= 300 && first <= 500, qPrintable(QString::number(first)));
        QCOMPARE(e.numbers.size(), e.sent - first);
        QVERIFY(e.inOrder());
    }
}

void TestRtcNetImpair::badSettingsStopTheProcess_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("named");
    QTest::newRow("not a number") << "DOLMESK_IMPAIR=loss=abc"
                                  << "DOLMESK_IMPAIR=loss=abc";
    QTest::newRow("over 100 %") << "DOLMESK_IMPAIR_UP=loss=150"
                                << "\"loss=150\"";
    QTest::newRow("unknown key") << "DOLMESK_IMPAIR_DOWN=lost=5"
                                 << "\"lost=5\"";
    QTest::newRow("jitter over the delay") << "DOLMESK_IMPAIR=delay=10,jitter=20"
                                           << "jitter of 20 ms";
    QTest::newRow("burst below one") << "DOLMESK_IMPAIR=loss=5,burst=0.5"
                                     << "\"burst=0.5\"";
    QTest::newRow("loss too high for bursts") << "DOLMESK_IMPAIR=loss=90,burst=2"
                                              << "bursts of";
    QTest::newRow("negative delay") << "DOLMESK_IMPAIR=delay=-5"
                                    << "\"delay=-5\"";
    QTest::newRow("outage in seconds") << "DOLMESK_IMPAIR_UP=outage=1.5"
                                       << "\"outage=1.5\"";
}

void TestRtcNetImpair::badSettingsStopTheProcess() {
    QFETCH(QString, settings);
    QFETCH(QString, named);
    Echo echo(settings);
    QVERIFY(echo.process.waitForFinished(10000));
    QCOMPARE(echo.process.exitCode(), 2);
    const QString error = QString::fromUtf8(echo.process.readAllStandardError());
    QVERIFY2(error.startsWith(QLatin1String("dolmesk-netimpair: refused:")) && error.contains(named),
             qPrintable(error));
}

int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], "--echo") == 0) {
        return runEcho();
    }
    QCoreApplication app(argc, argv);
    TestRtcNetImpair test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rtc_netimpair.moc"
