#pragma once

// How the engine judges its connection from what it measures (its sending adapts in RtcSendControl).
class RtcQuality {
public:
    // Quality code (rtc::NetworkQuality) of a round trip; unknown for a negative one.
    static int ofRoundTrip(int rttMs);
    // Quality code of a packet loss in percent (0..100); unknown for a negative one.
    static int ofLoss(double lossPercent);
    // The worse of the two (unknown when neither is known).
    static int of(int rttMs, double lossPercent);
};
