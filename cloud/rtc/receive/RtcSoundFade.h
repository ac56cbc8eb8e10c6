#pragma once

#include <QByteArray>

// The sound of one member faded out when it stops coming and faded in when it comes again (the link
// was out, say), instead of cut off mid-wave and started mid-wave with a click each time. When no
// chunk came for kStopMs, the tail is what was last played, backwards (so that it goes on from the
// last sample without a step) and faded out over kFadeMs; the first chunk after that is faded in
// over kFadeMs. The loudspeaker holds far more than kStopMs of sound ahead, so the tail follows the
// last chunk without a gap. Sound in RtcPcm's format (16-bit samples, one channel).
class RtcSoundFade {
public:
    static constexpr int kStopMs = 60;
    static constexpr int kFadeMs = 20;

    // A chunk to be played at nowMs (ms, any monotonic origin): returned as it is to be played.
    QByteArray in(const QByteArray& pcm, qint64 nowMs);
    // The tail to play at nowMs once the sound stopped (once per stop; empty otherwise).
    QByteArray tail(qint64 nowMs);
    // Whether sound is coming (a tail is still to be played when it stops).
    bool playing() const { return m_playing; }

private:
    QByteArray m_last;
    qint64 m_lastMs = 0;
    bool m_playing = false;
};
