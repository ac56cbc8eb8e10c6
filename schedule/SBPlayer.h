#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

class QAudioOutput;
class QMediaPlayer;
class QTimer;
class SBPlayerView;
class SBPlayerWatch;

// Plays one recording in a host view: opens it at once, lays its picture with the playback
// controls over the whole host, and reports what happens through signals (the time once a second
// after the recording became ready, ready to play, played to the end, buffering, failure). Every end
// is reported, also one played again from the end. A recording that stalls or shows no picture
// (a slow machine's GUI thread made the media pipeline give up on its picture) is opened again
// where it was, a few times in a row at most, and so is one whose pipeline failed for that reason;
// one that reaches its end without ending is ended.
class SBPlayer : public QObject {
    Q_OBJECT
public:
    // The player's state: 0 unknown, 1 ready to play, 2 failed, 3 paused, 4 waiting, 5 playing.
    enum Status : uint { Unknown = 0, ReadyToPlay = 1, Failed = 2, Paused = 3, Waiting = 4, Playing = 5 };

    SBPlayer(const QUrl& url, QWidget* superView, QObject* parent = nullptr);
    ~SBPlayer() override;

    void play();
    void pause();
    // Ends every observation and drops the media player.
    void removeObservers();

    // Opened again in a row without a picture or movement coming back, at most.
    static constexpr int kMaxReopens = 3;
    // A failure of the media pipeline this soon after the GUI thread was kept from it for as long as
    // the pipeline waits for it is the slow machine's, not the recording's: opened again.
    static constexpr int kBusyErrorMs = 3000;
    // Pictures shown in all; times the recording was opened again.
    int shownFrames() const;
    int reopenCount() const { return m_reopenCount; }

    uint status() const { return m_status; }
    double rate() const { return m_rate; }
    QUrl url() const { return m_url; }
    QMediaPlayer* player() const { return m_player; }
    SBPlayerView* playerView() const { return m_playerView; }
    QVariantMap assetDictionary() const { return m_assetDictionary; }

signals:
    void assetValue(const QVariant& value, const QString& key);
    void timeReport(qint64 positionMs);
    void readyToPlay();
    void playedToEnd();
    void beginBuffering();
    void bufferReport(double rate);
    void bufferDataFinished();
    void failed(const QString& error);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mediaStatusChanged();
    void playbackStateChanged();
    void tick();
    void reportEnd();
    // Opens the recording again and plays it on from `positionMs`.
    void reopen(qint64 positionMs);
    void endMissed();

    QUrl m_url;
    QPointer<QWidget> m_superView;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    SBPlayerView* m_playerView = nullptr;
    QTimer* m_playbackTimerObserver = nullptr;
    SBPlayerWatch* m_watch = nullptr;
    uint m_status = Unknown;
    bool m_endReported = false;
    bool m_endNudged = false;
    bool m_reopening = false;
    bool m_reopenAfterError = false;
    qint64 m_resumeAt = -1;
    int m_reopensInARow = 0;
    int m_reopenCount = 0;
    double m_rate = 0;
    QVariantMap m_assetDictionary;
};
