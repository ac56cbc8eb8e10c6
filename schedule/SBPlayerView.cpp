/*
 * Shows a media player's picture with a control bar beneath it and keeps bar and player in step.
 * The player's duration, position and state signals all lead to refresh, which reads the current
 * values afresh and sets button, slider and time from them. User input goes the other way: a click
 * or a slider release calls the player, whose own signals then bring the controls up to date.
 * m_dragging is shared by both directions and keeps playback from pulling the handle away from the
 * user.
 */
#include "schedule/SBPlayerView.h"

#include "core/WidgetFactory.h"
#include "schedule/ScheduleImageView.h"

#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSlider>
#include <QVideoWidget>

SBPlayerView::SBPlayerView(QMediaPlayer* player, QWidget* parent) : QWidget(parent), m_player(player) {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background: black;"));
    m_video = new QVideoWidget(this);
    m_player->setVideoOutput(m_video);
    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("playerControls"));
    m_controls->setAttribute(Qt::WA_StyledBackground);
    m_controls->setStyleSheet(QStringLiteral("QWidget#playerControls { background: #222222; }"
                                             "QLabel { color: white; font-size: 12px; }"));
    m_playPause = new QPushButton(m_controls);
    m_playPause->setFlat(true);
    m_playPause->setCursor(Qt::PointingHandCursor);
    m_playPause->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    m_slider = new QSlider(Qt::Horizontal, m_controls);
    m_slider->setAccessibleName(QStringLiteral("播放进度"));
    m_time = WidgetFactory::plainLabel(m_controls);
    m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    connect(m_playPause, &QPushButton::clicked, this, [this] {
        if (m_player->playbackState() == QMediaPlayer::PlayingState) {
            m_player->pause();
        } else {
            m_player->play();
        }
    });
    // Moving the handle seeks nothing by itself; the one seek of a drag comes at its release.
    connect(m_slider, &QSlider::sliderPressed, this, [this] { m_dragging = true; });
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        // Cleared before the seek, so that the position change it causes may move the slider
        // again.
        m_dragging = false;
        m_player->setPosition(m_slider->value());
    });
    connect(m_player, &QMediaPlayer::durationChanged, this, &SBPlayerView::refresh);
    connect(m_player, &QMediaPlayer::positionChanged, this, &SBPlayerView::refresh);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &SBPlayerView::refresh);
    // Gives the controls their first image, range and time before the player has signalled
    // anything.
    refresh();
}

QString SBPlayerView::timeText(qint64 ms) {
    // Whole seconds, rounded down, and never below zero: 125999 ms gives 125 and so "02:05".
    // Minutes are not folded into hours: 3725000 ms gives "62:05".
    const qint64 seconds = qMax<qint64>(0, ms / 1000);
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(seconds / 60),
                             static_cast<long long>(seconds % 60));
}

void SBPlayerView::refresh() {
    const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState;
    ScheduleImageView::setButtonImage(m_playPause, playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    m_playPause->setAccessibleName(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    // The slider works in int milliseconds, hence the cap. The range comes before the value
    // because a slider clamps its value to the range it has at that moment.
    m_slider->setRange(0, int(qMin<qint64>(m_player->duration(), INT_MAX)));
    if (!m_dragging) {
        m_slider->setValue(int(qMin<qint64>(m_player->position(), INT_MAX)));
    }
    m_time->setText(
        QStringLiteral("%1 / %2").arg(timeText(m_player->position()), timeText(m_player->duration())));
}

void SBPlayerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_video->setGeometry(0, 0, w, h - kControlsHeight);
    m_controls->setGeometry(0, h - kControlsHeight, w, kControlsHeight);
    m_playPause->setGeometry(10, 8, 24, 24);
    m_time->setGeometry(w - 120, 0, 110, kControlsHeight);
    // Starts 10 after the button and ends 10 before the time label: at a width of 640 it covers 44
    // to 510 and the label begins at 520. The minimum of 40 takes over below a width of 214.
    m_slider->setGeometry(44, 10, qMax(40, w - 174), 20);
    ScheduleImageView::setButtonImage(m_playPause, ScheduleImageView::buttonImageName(m_playPause));
}
