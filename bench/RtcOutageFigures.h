#pragma once

#include <QList>
#include <QPair>
#include <QtGlobal>

// How soon a member's picture and sound come back after each outage of the link (the preload's
// periodic outage): from the link's return to the first live picture shown (one whose delay from
// capture, read from its stamp, is back within kLiveMs of the stream's median: pictures from before
// or during the outage that come late, repaired, are not it), and to the first sound packet handed
// to the decoder after the link's return. Times in ms on the wall clock.
class RtcOutageFigures {
public:
    static constexpr int kLiveMs = 200;

    // The outages of the measured period, [start, end).
    void setOutages(const QList<QPair<qint64, qint64>>& outages);
    void picture(qint64 shownMs, qint64 capturedMs);
    void sound(qint64 arrivedMs);
    // Per outage, in order; -1 where nothing came before the next outage (or the period's end).
    QList<int> pictureBackMs() const;
    QList<int> soundBackMs() const;

private:
    QList<QPair<qint64, qint64>> m_outages;
    QList<QPair<qint64, qint64>> m_pictures; // shown, captured
    QList<int> m_sound;
};
