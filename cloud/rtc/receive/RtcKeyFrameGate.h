#pragma once

#include <QtGlobal>
#include <mutex>

// How often one received video stream may ask its sender for a key frame. A key frame is asked for
// when a picture cannot be repaired (a packet given up on, a picture the decoder cannot decode); a
// repair takes the sender a round trip and a large picture, so asking again at once only makes
// every picture larger and likelier to be lost. At most one request per kMinGapMs (or longer, as
// long as the key frame asked for may take to come over the network measured), and no more than
// kPerMinute a minute in the long run (a few at once, kBurst, when a stream starts or recovers).
// Safe to call from any thread.
class RtcKeyFrameGate {
public:
    static constexpr int kMinGapMs = 500;
    static constexpr int kPerMinute = 24;
    static constexpr int kBurst = 3;

    // Whether a request made at nowMs goes out.
    bool pass(qint64 nowMs);
    // The least time between two requests: kMinGapMs or the time given, whichever is longer.
    void setMinGapMs(int ms);
    int passed() const;
    int held() const;

private:
    mutable std::mutex m_mutex;
    double m_tokens = kBurst;
    qint64 m_tokensAtMs = -1;
    qint64 m_lastMs = -1;
    int m_minGapMs = kMinGapMs;
    int m_passed = 0;
    int m_held = 0;
};
