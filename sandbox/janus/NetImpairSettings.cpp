/*
 * Parses impairment specs into checked numbers, writes them back as text and tells whether a
 * moment falls in the periodic outage. fromEnvironment() resets both directions and lays the
 * variables over them through apply(), which changes just the fields its text names and then
 * checks the combinations. Values are stored as they are accepted, so a false return can leave a
 * spec partly changed, and its caller should not use it.
 */
#include "NetImpairSettings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

bool number(const std::string& text, double* out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be consumed, so "5ms" is refused, as is overflow, which strtod reports
    // in errno. The finite check is for "inf" and "nan", which strtod accepts.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value)) {
        return false;
    }
    *out = value;
    return true;
}

// The bounds are inclusive. A number that fails them has still been written to out, so callers use
// it after a true result alone.
bool whole(const std::string& text, double min, double max, double* out) {
    return number(text, out) && *out == std::floor(*out) && *out >= min && *out <= max;
}

} // namespace

bool NetImpairSettings::apply(const std::string& text, std::string* error) {
    std::stringstream pairs(text);
    std::string pair;
    while (std::getline(pairs, pair, ',')) {
        // Empty pairs are skipped, so "loss=5,,burst=4" and an empty text are both accepted.
        if (pair.empty()) {
            continue;
        }
        const std::size_t equals = pair.find('=');
        // Without an equals sign, substr(0, npos) takes the whole pair as the key and the value
        // stays empty, which number() refuses.
        const std::string key = pair.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
        double v = 0;
        auto bad = [&](const char* expected) {
            *error = "\"" + pair + "\": " + expected;
            return false;
        };
        if (key == "loss") {
            if (!number(value, &v) || v < 0 || v > 100) {
                return bad("the loss is a percentage from 0 to 100");
            }
            lossPercent = v;
        } else if (key == "burst") {
            if (!number(value, &v) || v < 1 || v > 1000) {
                return bad("the mean burst length is a number of packets from 1 to 1000");
            }
            burst = v;
        } else if (key == "delay") {
            if (!whole(value, 0, 10000, &v)) {
                return bad("the delay is a whole number of milliseconds from 0 to 10000");
            }
            delayMs = int(v);
        } else if (key == "jitter") {
            if (!whole(value, 0, 10000, &v)) {
                return bad("the jitter is a whole number of milliseconds from 0 to 10000");
            }
            jitterMs = int(v);
        } else if (key == "rate") {
            if (!whole(value, 8, 10000000, &v)) {
                return bad("the rate is a whole number of kbit/s from 8 to 10000000");
            }
            rateKbps = int(v);
        } else if (key == "outage") {
            if (!whole(value, 0, 600000, &v)) {
                return bad("the outage is a whole number of milliseconds from 0 to 600000");
            }
            outageMs = int(v);
        } else if (key == "reorder") {
            if (!whole(value, 0, 10000, &v)) {
                return bad("the reordering is a whole number of milliseconds from 0 to 10000");
            }
            reorderMs = int(v);
        } else if (key == "drop") {
            const std::size_t slash = value.find('/');
            double every = 0;
            // Both halves must be whole and the outage strictly shorter than its period:
            // 3000/20000 passes, 20000/20000 does not. 0/1 passes too and turns the outage off.
            if (slash == std::string::npos || !whole(value.substr(0, slash), 0, 600000, &v) ||
                !whole(value.substr(slash + 1), 1, 3600000, &every) || v >= every) {
                return bad("the periodic outage is <ms>/<every ms>, whole numbers, the outage shorter");
            }
            dropMs = int(v);
            dropEveryMs = int(every);
        } else if (key == "seed") {
            if (!whole(value, 0, 4294967295.0, &v)) {
                return bad("the seed is a whole number from 0 to 4294967295");
            }
            seed = uint64_t(v);
        } else {
            return bad(
                "unknown key (loss, burst, delay, jitter, reorder, rate, outage, drop and seed are known)");
        }
    }
    // Checked after the loop, so the order of the pairs does not matter: "jitter=30,delay=80"
    // passes on a default spec, although the delay is still 0 when the jitter is read.
    if (jitterMs > delayMs) {
        *error = "a jitter of " + std::to_string(jitterMs) + " ms exceeds the delay of " +
                 std::to_string(delayMs) + " ms";
        return false;
    }
    // Two-state loss: the bad state is left after a burst's mean length, and entered so that the
    // share of time in it is the loss; that needs loss <= burst / (burst + 1).
    if (burst > 1 && lossPercent / 100 > burst / (burst + 1)) {
        *error = "a loss of " + std::to_string(lossPercent) + " % cannot come in bursts of " +
                 std::to_string(burst) + " packets on average (at most burst/(burst+1))";
        // With burst=4 the most is 4/5, so loss=80 is accepted and loss=85 is refused here.
        return false;
    }
    return true;
}

std::string NetImpairSettings::describe() const {
    std::ostringstream text;
    text << "loss " << lossPercent << " %";
    if (burst > 1) {
        text << " in bursts of " << burst;
    }
    text << ", delay " << delayMs << " +/- " << jitterMs << " ms";
    if (reorderMs > 0) {
        text << ", reordered within " << reorderMs << " ms";
    }
    if (rateKbps > 0) {
        text << ", rate " << rateKbps << " kbit/s";
    }
    if (outageMs > 0) {
        text << ", the first " << outageMs << " ms of each peer's traffic lost";
    }
    if (dropMs > 0) {
        text << ", everything lost for " << dropMs << " ms in every " << dropEveryMs << " ms";
    }
    text << ", seed " << seed;
    return text.str();
}

// Time is cut into periods counted from the clock's zero, and the first dropMs of each are lost.
// With drop=3000/20000, 41 s is 41000 ms, 1000 ms into its period, and drops; 44 s is 4000 ms in
// and passes.
bool NetImpairSettings::dropsAt(int64_t nowNs) const {
    return dropMs > 0 && dropEveryMs > 0 && (nowNs / 1000000) % dropEveryMs < dropMs;
}

bool NetImpairSettings::fromEnvironment(NetImpairSettings* up, NetImpairSettings* down, std::string* error) {
    *up = NetImpairSettings();
    *down = NetImpairSettings();
    for (const char* name : {"DOLMESK_IMPAIR", "DOLMESK_IMPAIR_UP", "DOLMESK_IMPAIR_DOWN"}) {
        const char* value = std::getenv(name);
        if (!value) {
            continue;
        }
        const std::string n(name);
        for (NetImpairSettings* spec : {up, down}) {
            // DOLMESK_IMPAIR matches neither test and so goes to both directions. With loss=5
            // there and loss=0 in DOLMESK_IMPAIR_UP, just the down direction keeps the 5.
            if ((n == "DOLMESK_IMPAIR_UP" && spec != up) || (n == "DOLMESK_IMPAIR_DOWN" && spec != down)) {
                continue;
            }
            std::string why;
            if (!spec->apply(value, &why)) {
                *error = n + "=" + value + ": " + why;
                return false;
            }
        }
    }
    return true;
}
