/*
 * Grades a connection from two measurements, round trip in milliseconds and packet loss in
 * percent, each against its own rising thresholds, and combines the two grades by taking the
 * larger code.
 */
#include "cloud/rtc/RtcQuality.h"

#include "cloud/rtc/RtcTypes.h"

#include <QtGlobal>

int RtcQuality::ofRoundTrip(int rttMs) {
    if (rttMs < 0) {
        return rtc::QualityUnknown;
    }
    if (rttMs < 50) {
        return rtc::QualityExcellent;
    }
    if (rttMs < 100) {
        return rtc::QualityGood;
    }
    if (rttMs < 200) {
        return rtc::QualityPoor;
    }
    return rttMs < 400 ? rtc::QualityBad : rtc::QualityVeryBad;
}

int RtcQuality::ofLoss(double lossPercent) {
    if (lossPercent < 0) {
        return rtc::QualityUnknown;
    }
    if (lossPercent < 1) {
        return rtc::QualityExcellent;
    }
    if (lossPercent < 3) {
        return rtc::QualityGood;
    }
    if (lossPercent < 8) {
        return rtc::QualityPoor;
    }
    return lossPercent < 15 ? rtc::QualityBad : rtc::QualityVeryBad;
}

int RtcQuality::of(int rttMs, double lossPercent) {
    // This relies on the codes growing as quality falls: 120 ms with 0.5 % loss gives Poor.
    return qMax(ofRoundTrip(rttMs), ofLoss(lossPercent));
}
