#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

// The figures of one member's sound over a measured period, from the RTP packets handed to its
// decoder (after the jitter buffer and retransmission): the 20-ms frames that never came, and of
// those the ones the packet right after them rebuilt (in-band FEC: it carries a low-bitrate copy of
// its predecessor and the decoder uses it); the rest were concealed. Packets arrive on a streaming
// thread, the figures are read on another.
class RtcSoundFigures {
public:
    void setMeasuring(bool on) { m_measuring.store(on); }
    void packet(uint16_t sequence, bool carriesPredecessor, bool decoderUsesFec);

    // Percent of the frames (-1 when none was measured).
    double lostPercent() const;
    double concealedPercent() const;

private:
    mutable std::mutex m_mutex;
    std::atomic<bool> m_measuring{false};
    bool m_started = false;
    uint16_t m_last = 0;
    int64_t m_frames = 0;
    int64_t m_lost = 0;
    int64_t m_rebuilt = 0;
};
