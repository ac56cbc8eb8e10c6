#include "RtcNetworkCondition.h"

#include <QtGlobal>

QString RtcNetworkCondition::name() const {
    if (isClean()) {
        return QStringLiteral("clean");
    }
    QStringList parts;
    if (lossPercent > 0) {
        parts.append(QStringLiteral("%1 % loss").arg(lossPercent));
    }
    if (burst > 1) {
        parts.append(QStringLiteral("bursts of %1").arg(burst));
    }
    if (delayMs > 0 || jitterMs > 0) {
        parts.append(QStringLiteral("%1 +/- %2 ms").arg(delayMs).arg(jitterMs));
    }
    if (rateKbps > 0) {
        parts.append(QStringLiteral("%1 kbit/s down").arg(rateKbps));
    }
    return parts.join(QStringLiteral(", "));
}

void RtcNetworkCondition::applyToEnvironment() const {
    QStringList both;
    if (lossPercent > 0) {
        both.append(QStringLiteral("loss=%1").arg(lossPercent));
        both.append(QStringLiteral("burst=%1").arg(burst));
    }
    if (delayMs > 0 || jitterMs > 0) {
        both.append(QStringLiteral("delay=%1").arg(delayMs));
        both.append(QStringLiteral("jitter=%1").arg(jitterMs));
    }
    if (!both.isEmpty() || rateKbps > 0) {
        both.append(QStringLiteral("seed=%1").arg(seed));
    }
    if (both.isEmpty()) {
        qunsetenv("DOLMESK_IMPAIR");
    } else {
        qputenv("DOLMESK_IMPAIR", both.join(QLatin1Char(',')).toLatin1());
    }
    if (rateKbps > 0) {
        qputenv("DOLMESK_IMPAIR_DOWN", QStringLiteral("rate=%1").arg(rateKbps).toLatin1());
    } else {
        qunsetenv("DOLMESK_IMPAIR_DOWN");
    }
    qunsetenv("DOLMESK_IMPAIR_UP");
}

bool RtcNetworkCondition::fromArguments(QStringList* args, RtcNetworkCondition* condition, QString* error) {
    const QStringList names{"--loss", "--burst", "--delay", "--jitter", "--rate", "--seed"};
    for (int i = 0; i < args->size();) {
        const QString name = args->at(i);
        if (!names.contains(name)) {
            ++i;
            continue;
        }
        bool ok = false;
        const double value = args->value(i + 1).toDouble(&ok);
        if (!ok || value < 0) {
            *error = QStringLiteral("%1 takes a number, not \"%2\"").arg(name, args->value(i + 1));
            return false;
        }
        if (name == QLatin1String("--loss")) {
            condition->lossPercent = value;
        } else if (name == QLatin1String("--burst")) {
            condition->burst = value;
        } else if (name == QLatin1String("--delay")) {
            condition->delayMs = int(value);
        } else if (name == QLatin1String("--jitter")) {
            condition->jitterMs = int(value);
        } else if (name == QLatin1String("--rate")) {
            condition->rateKbps = int(value);
        } else {
            condition->seed = int(value);
        }
        args->remove(i, 2);
    }
    return true;
}

QList<RtcNetworkCondition> RtcNetworkCondition::table(int seed) {
    QList<RtcNetworkCondition> list{{}, {2}, {5}, {10}, {5, 1, 80, 30}, {5, 4}};
    for (RtcNetworkCondition& c : list) {
        c.seed = seed;
    }
    return list;
}
