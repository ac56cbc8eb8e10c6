#pragma once

// How the engine judges its connection and adapts its sending from what it measures.
class RtcQuality {
public:
    // Quality code (rtc::NetworkQuality) of a round trip; unknown for a negative one.
    static int ofRoundTrip(int rttMs);
    // Quality code of a packet loss in percent (0..100); unknown for a negative one.
    static int ofLoss(double lossPercent);
    // The worse of the two (unknown when neither is known).
    static int of(int rttMs, double lossPercent);
    // The camera's next bitrate after a report: down by a sixth at heavy loss (over 10 %), up by a
    // twentieth while the loss stays under 2 %, within min..max.
    static int nextBitrate(int currentKbps, int minKbps, int maxKbps, double lossPercent);
};
