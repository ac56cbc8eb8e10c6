// Two clients logged in to a local Prosody over loopback. Prints the median round trip of a
// one-to-one custom message (A sends, B echoes it back, A receives the echo) and the time one member
// of a group takes to receive 1,000 group messages another member sends in one burst.
//
//   bench-im [--runs N]          (default 200 round trips, after 20 for warm-up)
// It needs the Prosody of scripts/lib/services.sh (DOLMESK_PROSODY_PORT, DOLMESK_PROSODY_CONFIG);
// bench/im builds it and runs it against a fresh one.
#include "cloud/im/XmppImClient.h"
#include "tests/im/ImTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kWarmUp = 20;
constexpr int kGroupMessages = 1000;

// Calls `onMessage` for every message the client receives.
class Receiver : public ImMessageListener {
public:
    explicit Receiver(std::function<void(const ImMessage&)> onMessage) : m_onMessage(std::move(onMessage)) {}
    void onNewMessage(const ImMessage& message) override { m_onMessage(message); }

private:
    std::function<void(const ImMessage&)> m_onMessage;
};

std::unique_ptr<XmppImClient> loggedIn(const QString& prefix) {
    const QString user = ImTestServer::uniqueName(prefix);
    if (!ImTestServer::registerAccount(user, QStringLiteral("sig-") + user)) {
        return nullptr;
    }
    auto client = std::make_unique<XmppImClient>(ImTestServer::settings());
    ImOutcome outcome;
    if (!ImTestServer::logIn(*client, user, QStringLiteral("sig-") + user, &outcome)) {
        std::fprintf(stderr, "%s could not log in: %s\n", qPrintable(user),
                     qPrintable(outcome.description()));
        return nullptr;
    }
    return client;
}

// The measured round trips in microseconds; empty when an echo did not come back.
QList<qint64> roundTrips(XmppImClient& a, XmppImClient& b, int runs) {
    Receiver echo([&](const ImMessage& message) {
        b.sendPeerCustomMessage(
            message.customData, message.sender, [] {}, [](int, const QString&) {});
    });
    bool answered = false;
    Receiver back([&](const ImMessage&) { answered = true; });
    b.addMessageListener(&echo);
    a.addMessageListener(&back);
    QList<qint64> times;
    QElapsedTimer clock;
    for (int i = 0; i < kWarmUp + runs; ++i) {
        answered = false;
        clock.start();
        a.sendPeerCustomMessage(
            QStringLiteral(R"({"type":"ping","seq":%1})").arg(i).toUtf8(), b.loginUser(), [] {},
            [](int, const QString&) {});
        if (!QTest::qWaitFor([&] { return answered; }, 5000)) {
            times.clear();
            break;
        }
        if (i >= kWarmUp) {
            times.append(clock.nsecsElapsed() / 1000);
        }
    }
    b.removeMessageListener(&echo);
    a.removeMessageListener(&back);
    return times;
}

// Milliseconds from the first send to the last of the messages received; -1 when some were lost.
qint64 groupBurst(XmppImClient& sender, XmppImClient& receiver, const QString& group, int* failedSends) {
    int received = 0;
    Receiver counter([&](const ImMessage& message) { received += message.groupId == group ? 1 : 0; });
    receiver.addMessageListener(&counter);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kGroupMessages; ++i) {
        sender.sendGroupTextMessage(
            QStringLiteral("message %1 of the burst").arg(i), group, ImPriority::Default, [] {},
            [failedSends](int, const QString&) { ++*failedSends; });
    }
    const bool all = QTest::qWaitFor([&] { return received >= kGroupMessages; }, 60000);
    const qint64 elapsed = clock.elapsed();
    receiver.removeMessageListener(&counter);
    return all ? elapsed : -1;
}

int run(int runs) {
    const std::unique_ptr<XmppImClient> a = loggedIn(QStringLiteral("bencha"));
    const std::unique_ptr<XmppImClient> b = a ? loggedIn(QStringLiteral("benchb")) : nullptr;
    if (!b) {
        return 1;
    }
    const QList<qint64> sorted = [&] {
        QList<qint64> times = roundTrips(*a, *b, runs);
        std::sort(times.begin(), times.end());
        return times;
    }();
    if (sorted.isEmpty()) {
        std::printf("a one-to-one message got no echo within 5 s\n");
        return 1;
    }
    std::printf("one-to-one custom message, %lld round trips after %d for warm-up\n",
                static_cast<long long>(sorted.size()), kWarmUp);
    std::printf("median round trip: %.2f ms (90th percentile %.2f ms, fastest %.2f ms)\n",
                sorted.at(sorted.size() / 2) / 1000.0, sorted.at(sorted.size() * 9 / 10) / 1000.0,
                sorted.first() / 1000.0);

    const QString group = ImTestServer::uniqueName(QStringLiteral("benchgroup"));
    for (XmppImClient* member : {a.get(), b.get()}) {
        const ImOutcome joined = ImCalls::joinGroup(*member, group);
        if (!joined.succeeded()) {
            std::printf("joining the group failed: %d %s\n", joined.code(), qPrintable(joined.description()));
            return 1;
        }
    }
    int failedSends = 0;
    const qint64 burst = groupBurst(*a, *b, group, &failedSends);
    if (burst < 0) {
        std::printf("not all %d group messages arrived within 60 s (%d sends failed)\n", kGroupMessages,
                    failedSends);
        return 1;
    }
    std::printf("%d group messages sent in one burst, received in %lld ms (%.0f per second)\n",
                kGroupMessages, static_cast<long long>(burst),
                kGroupMessages * 1000.0 / qMax<qint64>(burst, 1));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (!ImTestServer::available()) {
        std::fprintf(stderr,
                     "bench-im needs a Prosody: DOLMESK_PROSODY_PORT and DOLMESK_PROSODY_CONFIG are not "
                     "set. Run bench/im, which starts one.\n");
        return 2;
    }
    const QStringList args = QCoreApplication::arguments();
    const int runs = args.value(1) == QLatin1String("--runs") ? qMax(1, args.value(2).toInt()) : 200;
    return run(runs);
}
