/*
 * Counts frames from the steps between RTP sequence numbers, under a mutex shared with the
 * readers.
 */
#include "RtcSoundFigures.h"

void RtcSoundFigures::packet(uint16_t sequence, bool carriesPredecessor, bool decoderUsesFec) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_started) {
        m_started = true;
        m_last = sequence;
        return;
    }
    // The signed 16-bit difference survives the wrap: from 65535 to 1 is a step of 2, one frame
    // lost.
    const int step = int16_t(uint16_t(sequence - m_last));
    if (step <= 0) {
        return; // a duplicate, or older than what was handed on already
    }
    m_last = sequence;
    if (!m_measuring.load()) {
        return;
    }
    m_frames += step;
    m_lost += step - 1;
    // A packet can rebuild only its direct predecessor: a step of 4 means 3 lost, 1 rebuilt and 2
    // concealed.
    if (step > 1 && carriesPredecessor && decoderUsesFec) {
        ++m_rebuilt;
    }
}

double RtcSoundFigures::lostPercent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames > 0 ? 100.0 * double(m_lost) / double(m_frames) : -1;
}

double RtcSoundFigures::concealedPercent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames > 0 ? 100.0 * double(m_lost - m_rebuilt) / double(m_frames) : -1;
}
