#pragma once

#include <QByteArray>

// The sound of one member, held as long as its pictures are (RtcPlayout), so that on a lossy network,
// where the pictures are shown somewhat after they come, the voice is heard with the lips and not
// before them. Sound goes out at the pace it comes in: each chunk that comes lets out as many bytes
// from the front of what is held. The hold is made longer or shorter only in quiet moments (a quiet
// chunk is played twice, or left out), so that a pause grows or shrinks and speech is never cut,
// repeated or stretched. What is held when no more sound comes is let out after kIdleMs.
// Sound in RtcPcm's format (16-bit samples, one channel).
class RtcSoundHold {
public:
    // A chunk is quiet when its level is this many times below the member's recent speech level
    // (18 dB), or below kQuietRms (-40 dBFS) whatever the speech.
    static constexpr int kQuietShare = 8;
    static constexpr double kQuietRms = 328.0;
    // The speech level halves in about two seconds of quiet (per chunk of 20 ms).
    static constexpr double kSpeechFall = 0.993;
    // No sound for this long is the member's sound stopping (muted, gone), not a wait for a repair
    // (the sound's jitter buffer waits up to 150 ms and hands on what it held at once).
    static constexpr qint64 kIdleMs = 500;

    // A chunk that came at nowMs (ms, any monotonic origin), to be held about targetMs: returns what
    // is to be played now.
    QByteArray push(const QByteArray& pcm, int targetMs, qint64 nowMs);
    // Everything held, once nothing came for kIdleMs; otherwise nothing.
    QByteArray takeIdle(qint64 nowMs);
    int heldMs() const;
    bool isEmpty() const { return m_held.isEmpty(); }
    void clear();

    static double rms(const QByteArray& pcm);
    static int bytesFor(int ms);

private:
    bool isQuiet(const QByteArray& pcm);

    QByteArray m_held;
    double m_speechRms = 0;
    qint64 m_lastMs = 0;
};
