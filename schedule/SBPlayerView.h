#pragma once

#include <QWidget>

class QLabel;
class QMediaPlayer;
class QPushButton;
class QSlider;
class QVideoWidget;

// The picture of a recording with its playback controls along the bottom (40 high): play/pause,
// a position slider that seeks, and the time played of the whole.
class SBPlayerView : public QWidget {
    Q_OBJECT
public:
    SBPlayerView(QMediaPlayer* player, QWidget* parent = nullptr);

    QVideoWidget* videoWidget() const { return m_video; }
    QPushButton* playPauseButton() const { return m_playPause; }
    QSlider* positionSlider() const { return m_slider; }
    QLabel* timeLabel() const { return m_time; }

    static constexpr int kControlsHeight = 40;
    static QString timeText(qint64 ms);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QMediaPlayer* m_player;
    QVideoWidget* m_video = nullptr;
    QWidget* m_controls = nullptr;
    QPushButton* m_playPause = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_time = nullptr;
    bool m_dragging = false;
};
