/*
 * Carries one network condition from the command line or the fixed table to the environment
 * variables that a Janus started afterwards inherits, and to a readable label for the reports.
 * fromArguments() fills the fields, and applyToEnvironment() turns them into comma-separated
 * key=value lists: one for both directions, one for down and one for up. A field left at its
 * default adds nothing, and a list that stays empty clears its variable. The label and the lists
 * test the fields separately, so a new field has to be added to both and to isClean().
 */
#include "RtcNetworkCondition.h"

#include <QRegularExpression>
#include <QtGlobal>

QString RtcNetworkCondition::name() const {
    if (isClean()) {
        return QStringLiteral("clean");
    }
    QStringList parts;
    if (lossPercent > 0) {
        parts.append(QStringLiteral("%1 % loss").arg(lossPercent));
    }
    // isClean() does not look at the burst length, so a burst without any other setting is still
    // named clean above.
    if (burst > 1) {
        parts.append(QStringLiteral("bursts of %1").arg(burst));
    }
    if (delayMs > 0 || jitterMs > 0) {
        parts.append(QStringLiteral("%1 +/- %2 ms").arg(delayMs).arg(jitterMs));
    }
    if (reorderMs > 0) {
        parts.append(QStringLiteral("reordered within %1 ms").arg(reorderMs));
    }
    if (rateKbps > 0) {
        parts.append(QStringLiteral("%1 kbit/s down").arg(rateKbps));
    }
    if (!drop.isEmpty()) {
        parts.append(QStringLiteral("dropped %1 ms every %2 ms").arg(dropMs()).arg(dropEveryMs()));
    }
    if (!upSpec.isEmpty()) {
        parts.append(QStringLiteral("up: %1").arg(upSpec));
    }
    if (!downSpec.isEmpty()) {
        parts.append(QStringLiteral("down: %1").arg(downSpec));
    }
    return parts.join(QStringLiteral(", "));
}

void RtcNetworkCondition::applyToEnvironment() const {
    QStringList both;
    // The burst length is passed on only together with a loss.
    if (lossPercent > 0) {
        both.append(QStringLiteral("loss=%1").arg(lossPercent));
        both.append(QStringLiteral("burst=%1").arg(burst));
    }
    // Either value alone writes both keys: a jitter of 30 without delay gives delay=0,jitter=30.
    if (delayMs > 0 || jitterMs > 0) {
        both.append(QStringLiteral("delay=%1").arg(delayMs));
        both.append(QStringLiteral("jitter=%1").arg(jitterMs));
    }
    if (reorderMs > 0) {
        both.append(QStringLiteral("reorder=%1").arg(reorderMs));
    }
    if (!drop.isEmpty()) {
        both.append(QStringLiteral("drop=%1").arg(drop));
    }
    // A clean network must leave the list empty, or its variable would be set instead of cleared.
    // With only a rate cap the list is just the seed.
    if (!isClean()) {
        both.append(QStringLiteral("seed=%1").arg(seed));
    }
    const auto set = [](const char* name, const QStringList& settings) {
        // The environment outlives a run, so a setting from the previous condition would leak into
        // the next one if it were not unset here.
        if (settings.isEmpty()) {
            qunsetenv(name);
        } else {
            qputenv(name, settings.join(QLatin1Char(',')).toLatin1());
        }
    };
    set("DOLMESK_IMPAIR", both);
    QStringList down;
    if (rateKbps > 0) {
        down.append(QStringLiteral("rate=%1").arg(rateKbps));
    }
    // The direction's own settings are appended as they are, after the rate.
    if (!downSpec.isEmpty()) {
        down.append(downSpec);
    }
    set("DOLMESK_IMPAIR_DOWN", down);
    set("DOLMESK_IMPAIR_UP", upSpec.isEmpty() ? QStringList() : QStringList{upSpec});
}

int RtcNetworkCondition::dropMs() const {
    // For "300/10000" this gives 300 and dropEveryMs() 10000; an empty drop gives 0 for both.
    return drop.section(QLatin1Char('/'), 0, 0).toInt();
}

int RtcNetworkCondition::dropEveryMs() const {
    return drop.section(QLatin1Char('/'), 1, 1).toInt();
}

// Options are used up one by one, so after a failure args and condition keep the changes made by
// the options before the bad one.
bool RtcNetworkCondition::fromArguments(QStringList* args, RtcNetworkCondition* condition, QString* error) {
    const QStringList names{"--loss", "--burst", "--delay", "--jitter", "--reorder", "--rate", "--seed"};
    const QStringList texts{"--drop", "--up", "--down"};
    // The index moves on only past arguments that are not ours; removing a pair brings the next
    // argument to the same index.
    for (int i = 0; i < args->size();) {
        const QString name = args->at(i);
        if (texts.contains(name)) {
            // value() gives an empty string past the end of the list, so an option without its
            // value ends in the error below.
            const QString value = args->value(i + 1);
            static const QRegularExpression period(QStringLiteral("^\\d+/\\d+$"));
            if (value.isEmpty() || (name == QLatin1String("--drop") && !period.match(value).hasMatch())) {
                *error = QStringLiteral("%1 takes %2, not \"%3\"")
                             .arg(name,
                                  name == QLatin1String("--drop") ? QStringLiteral("<ms>/<every ms>")
                                                                  : QStringLiteral("the preload's settings"),
                                  value);
                return false;
            }
            (name == QLatin1String("--drop") ? condition->drop
             : name == QLatin1String("--up") ? condition->upSpec
                                             : condition->downSpec) = value;
            args->remove(i, 2);
            continue;
        }
        if (!names.contains(name)) {
            ++i;
            continue;
        }
        bool ok = false;
        const double value = args->value(i + 1).toDouble(&ok);
        // A missing value is an empty string, which does not parse as a number, so it is refused
        // here too.
        if (!ok || value < 0) {
            *error = QStringLiteral("%1 takes a number, not \"%2\"").arg(name, args->value(i + 1));
            return false;
        }
        if (name == QLatin1String("--loss")) {
            condition->lossPercent = value;
        } else if (name == QLatin1String("--burst")) {
            condition->burst = value;
        } else if (name == QLatin1String("--delay")) {
            // Whole-number fields drop the fraction: 80.7 becomes 80.
            condition->delayMs = int(value);
        } else if (name == QLatin1String("--jitter")) {
            condition->jitterMs = int(value);
        } else if (name == QLatin1String("--reorder")) {
            condition->reorderMs = int(value);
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
    // The braces fill the fields in the order they are declared (loss, burst, delay, jitter), so
    // reordering the struct would change this table: {5, 1, 80, 30} is 5 % loss with 80 +/- 30 ms,
    // and {5, 4} is 5 % in bursts of 4.
    QList<RtcNetworkCondition> list{{}, {2}, {5}, {10}, {5, 1, 80, 30}, {5, 4}};
    for (RtcNetworkCondition& c : list) {
        c.seed = seed;
    }
    return list;
}
