/*
 * Keeps the state of each remote picture stream, one entry per member and stream type, and passes
 * its pictures on to the view showing it. An entry can exist before its view or its first picture,
 * so a fill mode or a block set early is kept for later. handlePicture drops pictures of blocked
 * streams, counts the others and announces the first; takeStatistics turns the counts into rates
 * and starts them over. The seen flag decides when a picture counts as first again.
 */
#include "cloud/rtc/receive/RtcRemoteVideo.h"

#include "cloud/rtc/RtcLogFiles.h"
#include "cloud/rtc/RtcVideoView.h"

RtcRemoteVideo::RtcRemoteVideo(QObject* parent) : QObject(parent) {
    // takeStatistics measures from here the first time, then from its own last call.
    m_window.start();
}

RtcRemoteVideo::~RtcRemoteVideo() {
    for (Stream& s : m_streams) {
        delete s.view;
    }
}

QString RtcRemoteVideo::key(const QString& user, int stream) {
    // The number holds no line break, so splitting at the last one gives both parts back whatever
    // the name contains: "ann", 2 becomes "ann\n2".
    return user + QLatin1Char('\n') + QString::number(stream);
}

RtcRemoteVideo::Stream& RtcRemoteVideo::stream(const QString& user, int stream) {
    // Makes the entry if there is none. Callers that only look use find or value, so that asking
    // adds no streams.
    return m_streams[key(user, stream)];
}

void RtcRemoteVideo::attach(const QString& user, int streamType, QWidget* host) {
    if (!host) {
        return;
    }
    Stream& s = stream(user, streamType);
    if (s.view && s.view->host() == host) {
        return;
    }
    if (!s.view) {
        s.view = new RtcVideoView(host);
    } else {
        s.view->setHost(host);
    }
    // Also needed for a new view: the mode may have been set while nothing was shown.
    s.view->setFillMode(s.fillMode);
    RtcLogFiles::info(QStringLiteral("remote: %1 stream %2 shown").arg(user).arg(streamType));
}

void RtcRemoteVideo::detach(const QString& user, int streamType) {
    const auto it = m_streams.find(key(user, streamType));
    if (it != m_streams.end() && it->view) {
        delete it->view;
        RtcLogFiles::info(QStringLiteral("remote: %1 stream %2 no longer shown").arg(user).arg(streamType));
    }
}

void RtcRemoteVideo::setFillMode(const QString& user, int streamType, int mode) {
    Stream& s = stream(user, streamType);
    // Any value other than FillFit is taken as FillCrop.
    s.fillMode = mode == rtc::FillFit ? rtc::FillFit : rtc::FillCrop;
    if (s.view) {
        s.view->setFillMode(s.fillMode);
    }
}

bool RtcRemoteVideo::setBlocked(const QString& user, int streamType, bool blocked) {
    Stream& s = stream(user, streamType);
    if (s.blocked == blocked) {
        return false;
    }
    s.blocked = blocked;
    if (blocked && s.view) {
        s.view->clearPicture();
    }
    // The first picture after unblocking is announced by firstFrame again. The result tells the
    // caller whether anything changed.
    s.seen = false;
    return true;
}

bool RtcRemoteVideo::isBlocked(const QString& user, int streamType) const {
    return m_streams.value(key(user, streamType)).blocked;
}

QList<QPair<QString, int>> RtcRemoteVideo::blockedStreams() const {
    QList<QPair<QString, int>> list;
    for (auto it = m_streams.cbegin(); it != m_streams.cend(); ++it) {
        if (it->blocked) {
            const int split = it.key().lastIndexOf(QLatin1Char('\n'));
            list.append({it.key().left(split), it.key().mid(split + 1).toInt()});
        }
    }
    return list;
}

RtcVideoView* RtcRemoteVideo::view(const QString& user, int streamType) const {
    return m_streams.value(key(user, streamType)).view;
}

void RtcRemoteVideo::handlePicture(const QString& user, int streamType, const QImage& picture, qint64 bytes) {
    Stream& s = stream(user, streamType);
    // Returning before the counters keeps blocked and empty pictures out of the statistics.
    if (s.blocked || picture.isNull()) {
        return;
    }
    s.bytes += bytes;
    ++s.frames;
    s.size = picture.size();
    if (!s.seen) {
        s.seen = true;
        Q_EMIT firstFrame(user, streamType, picture.width(), picture.height());
    }
    // firstFrame comes even with no view attached, frameShown only for a picture a view was given.
    if (s.view) {
        s.view->setPicture(picture);
        Q_EMIT frameShown(user, streamType, picture);
    }
}

void RtcRemoteVideo::resetStream(const QString& user, int streamType) {
    const auto it = m_streams.find(key(user, streamType));
    if (it != m_streams.end()) {
        it->seen = false;
    }
}

void RtcRemoteVideo::forgetUser(const QString& user) {
    // The line break belongs to the prefix; without it, forgetting "ann" would also hit "anna".
    const QString prefix = user + QLatin1Char('\n');
    for (auto it = m_streams.begin(); it != m_streams.end();) {
        if (!it.key().startsWith(prefix)) {
            ++it;
        } else if (!it->view && !it->blocked) {
            it = m_streams.erase(it);
        } else {
            // An entry with a view or a block outlives the member's leaving, so both still hold on
            // return. The invalid size keeps it out of the statistics until a new picture comes.
            if (it->view) {
                it->view->clearPicture();
            }
            it->seen = false;
            it->size = QSize();
            it->bytes = 0;
            it->frames = 0;
            ++it;
        }
    }
}

QList<rtc::StreamStatistics> RtcRemoteVideo::takeStatistics() {
    // At least 1 ms, so that two calls in quick succession do not divide by zero.
    const double seconds = qMax<qint64>(1, m_window.restart()) / 1000.0;
    QList<rtc::StreamStatistics> list;
    for (auto it = m_streams.begin(); it != m_streams.end(); ++it) {
        if (!it->size.isValid()) {
            continue;
        }
        const int split = it.key().lastIndexOf(QLatin1Char('\n'));
        rtc::StreamStatistics stats;
        stats.userId = it.key().left(split);
        stats.streamType = it.key().mid(split + 1).toInt();
        stats.width = it->size.width();
        stats.height = it->size.height();
        // Adding 0.5 rounds to the nearest: 45 frames in 2 s give 22.5, reported as 23. 250000
        // bytes in that time are 2000 kilobits, so 1000 kbps.
        stats.frameRate = int(it->frames / seconds + 0.5);
        stats.videoBitrateKbps = int(it->bytes * 8 / 1000 / seconds + 0.5);
        list.append(stats);
        it->bytes = 0;
        it->frames = 0;
    }
    return list;
}
