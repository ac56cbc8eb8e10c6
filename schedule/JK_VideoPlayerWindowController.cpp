/*
 * Plays one recording in a frameless window that draws its own title strip. Loading the window
 * builds the strip, the player area and the message label, and the cover, pause layer and play
 * button follow one event-loop turn later, so code that touches those three checks them for null.
 * The first playClick() turns the stored text into a URL and creates the SBPlayer; later presses
 * resume that same player. From then on the player's signals drive the view: readyToPlay removes
 * the HUD, timeReport switches between play button and pause layer, and failed shows a message.
 */
#include "schedule/JK_VideoPlayerWindowController.h"

#include "core/AppConfig.h"
#include "core/BaseWindow.h"
#include "core/FramelessWindow.h"
#include "core/NSString.h"
#include "core/WidgetFactory.h"
#include "platform/NetworkPolicy.h"
#include "platform/ProgressHud.h"
#include "schedule/CloseButtonRoute.h"
#include "schedule/SBPlayer.h"
#include "schedule/ScheduleImageView.h"
#include "schedule/ScheduleImages.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Passes its resizes on through a plain callback, which makeWindow() points at layoutViews(), so
// the controller can lay out its views without being a widget itself.
class PlayerWindow : public BaseWindow {
public:
    PlayerWindow() : BaseWindow(nullptr, Qt::Window | Qt::FramelessWindowHint) {}
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent* event) override {
        BaseWindow::resizeEvent(event);
        if (onResize) {
            onResize();
        }
    }
};

QPushButton* windowControl(QWidget* parent, const QString& imageName) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    button->setAccessibleName(imageName);
    button->setToolTip(imageName);
    ScheduleImageView::setButtonImage(button, imageName);
    return button;
}

} // namespace

JK_VideoPlayerWindowController::JK_VideoPlayerWindowController(QObject* parent)
    : BaseWindowController(parent) {
}

// Runs before the base class destructor, so the player is gone before the base part is torn down.
// The pointer is null when nothing was played, and deleting null does nothing.
JK_VideoPlayerWindowController::~JK_VideoPlayerWindowController() {
    delete m_player;
}

BaseWindow* JK_VideoPlayerWindowController::makeWindow() {
    auto* w = new PlayerWindow;
    w->resize(defaultWindowSize());
    w->onResize = [this] { layoutViews(); };
    return w;
}

// May be called before or after the window loads: before, the title is just stored, and
// windowDidLoad() and setUpUI() pick it up. An empty title leaves the label blank while the window
// title falls back to "课堂回放".
void JK_VideoPlayerWindowController::setTitleString(const QString& title) {
    m_titleString = title;
    if (titleLabel) {
        titleLabel->setText(title);
    }
    if (isWindowLoaded()) {
        window()->setWindowTitle(title.isEmpty() ? QStringLiteral("课堂回放") : title);
    }
}

// Returns an empty URL as soon as one check fails, and playClick() tests for that: decryption
// failed, blank text, malformed URL, no host, a scheme other than http or https (a file URL, for
// example), or a refusal by NetworkPolicy. StrictMode makes QUrl reject malformed text instead of
// repairing it.
QUrl JK_VideoPlayerWindowController::playableUrl(const QString& encrypted, const QString& key) {
    const std::optional<QString> plain = NSString::decryptChecked(encrypted, key);
    if (!plain || plain->trimmed().isEmpty()) {
        return QUrl();
    }
    const QUrl url(plain->trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        !NetworkPolicy::isAllowedUrl(url)) {
        return QUrl();
    }
    return url;
}

void JK_VideoPlayerWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    window()->setWindowTitle(m_titleString.isEmpty() ? QStringLiteral("课堂回放") : m_titleString);
    window()->setStyleSheet(QStringLiteral("background: #1E1E1E;"));
    // Its own controls are its title bar: resized at its edges too, unless it is zoomed.
    FramelessWindow::install(window(), QSize(640, 402));
    setUpUI();
    // The window manager's close is the window's own close control: the recording stops and the
    // opener forgets this player, so the next replay starts from the cover.
    CloseButtonRoute::route(window(), this, [this] { closeClick(); });
}

void JK_VideoPlayerWindowController::setUpUI() {
    QWidget* w = window();
    titleLabel = WidgetFactory::label(w, m_titleString, 13, QStringLiteral("#FFFFFF"), Qt::AlignCenter);
    playerSuperView = new QWidget(w);
    playerSuperView->setObjectName(QStringLiteral("playerSuperView"));
    messageLabel = WidgetFactory::label(w, QString(), 15, QStringLiteral("#FFFFFF"), Qt::AlignCenter);
    messageLabel->hide();

    auto* close = windowControl(w, QStringLiteral("关闭"));
    auto* minimise = windowControl(w, QStringLiteral("最小化"));
    auto* zoom = windowControl(w, QStringLiteral("最大化"));
    // layoutViews() finds the three controls by these object names, so a renamed one would no
    // longer be placed.
    close->setObjectName(QStringLiteral("closeControl"));
    minimise->setObjectName(QStringLiteral("minimiseControl"));
    zoom->setObjectName(QStringLiteral("zoomControl"));
    connect(close, &QPushButton::clicked, this, &JK_VideoPlayerWindowController::closeClick);
    connect(minimise, &QPushButton::clicked, this, &JK_VideoPlayerWindowController::minsizeClick);
    connect(zoom, &QPushButton::clicked, this, &JK_VideoPlayerWindowController::maxsizeClick);

    // The cover, the pause layer and the play button follow on the next turn, above the player area.
    QTimer::singleShot(0, this, [this, w] {
        // Creation order is stacking order: cover, then pause layer, then play button. The three
        // are made in the same turn, which is why layoutViews() can test the cover alone before
        // using the others.
        backgroundImageView = new QLabel(w);
        backgroundImageView->setAlignment(Qt::AlignCenter);
        backgroundImageView->setStyleSheet(QStringLiteral("background: #000000;"));
        backgroundImageView->setScaledContents(false);
        backgroundImageView->show();
        maskView = new QPushButton(w);
        maskView->setFlat(true);
        maskView->setAccessibleName(QStringLiteral("暂停播放"));
        maskView->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        connect(maskView, &QPushButton::clicked, this, &JK_VideoPlayerWindowController::PausePlayer);
        maskView->hide();
        playBtn = new QPushButton(w);
        playBtn->setFlat(true);
        playBtn->setCursor(Qt::PointingHandCursor);
        playBtn->setAccessibleName(QStringLiteral("播放按钮"));
        playBtn->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        // The recording's picture is a window of its own, drawn above the plain widgets around
        // it: the play button is one too, kept above the picture, so it is seen and clickable
        // after a pause and at the end.
        playBtn->setAttribute(Qt::WA_NativeWindow);
        // Without this, Qt would turn the button's parent widgets into native windows as well.
        playBtn->setAttribute(Qt::WA_DontCreateNativeAncestors);
        connect(playBtn, &QPushButton::clicked, this, &JK_VideoPlayerWindowController::playClick);
        playBtn->show();
        layoutViews();
    });
    layoutViews();
}

// Can run from a resize before setUpUI() has made the views, hence the check on titleLabel. At the
// default 960 by 604 the player area is 960 by 580 at y 24, and the controls stand at x 8, 30 and
// 52.
void JK_VideoPlayerWindowController::layoutViews() {
    if (!titleLabel) {
        return;
    }
    QWidget* w = window();
    const int width = w->width();
    const int height = w->height();
    titleLabel->setGeometry(100, 0, width - 200, kTitleHeight);
    const QStringList controls{QStringLiteral("closeControl"), QStringLiteral("minimiseControl"),
                               QStringLiteral("zoomControl")};
    for (int i = 0; i < controls.size(); ++i) {
        if (auto* button = w->findChild<QPushButton*>(controls.at(i), Qt::FindDirectChildrenOnly)) {
            button->setGeometry(8 + 22 * i, 5, 14, 14);
            ScheduleImageView::setButtonImage(button, ScheduleImageView::buttonImageName(button));
        }
    }
    playerSuperView->setGeometry(0, kTitleHeight, width, height - kTitleHeight);
    messageLabel->setGeometry(playerSuperView->geometry());
    if (backgroundImageView) {
        backgroundImageView->setGeometry(0, kTitleHeight, width, height - kTitleHeight);
        const QPixmap cover = ScheduleImages::imageNamed(QStringLiteral("封面图1"));
        if (!cover.isNull()) {
            // Scaled from the original image on each layout, so repeated resizing does not blur
            // the cover. The aspect ratio is kept, and the label's black background fills what
            // remains.
            backgroundImageView->setPixmap(
                cover.scaled(backgroundImageView->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        // Stops 40 pixels above the bottom edge, leaving that strip to the playback controls: 540
        // high in a 604-high window.
        maskView->setGeometry(0, kTitleHeight, width, height - kTitleHeight - kControlsHeight);
        playBtn->setGeometry((width - 60) / 2, kTitleHeight + (height - kTitleHeight - 60) / 2, 60, 60);
        playBtn->setMask(QRegion(playBtn->rect(), QRegion::Ellipse)); // round, like its picture
        ScheduleImageView::setButtonImage(playBtn, QStringLiteral("播放按钮"));
        maskView->raise();
        playBtn->raise();
    }
    messageLabel->raise();
}

void JK_VideoPlayerWindowController::showMessage(const QString& text) {
    if (m_hud) {
        m_hud->hideAndRemove();
    }
    messageLabel->setText(text);
    messageLabel->show();
    messageLabel->raise();
}

// Three cases after the cover is hidden: a player that has been ready resumes, one that exists but
// is not ready yet is left to finish opening, and with none the address is checked and a player
// created. m_isPlayed therefore means that the recording has opened, not that it has reached its
// end.
void JK_VideoPlayerWindowController::playClick() {
    if (backgroundImageView) {
        backgroundImageView->hide();
    }
    if (playBtn) {
        playBtn->hide();
    }
    if (m_isPlayed && m_player) {
        m_player->play();
        return;
    }
    if (m_player) {
        return; // still opening
    }
    const QUrl url = playableUrl(m_fileUrl, AppConfig::replayKey());
    if (url.isEmpty()) {
        showMessage(QStringLiteral("回放地址无效，无法播放"));
        return;
    }
    m_hud = ProgressHud::showHUDAddedTo(playerSuperView);
    m_player = new SBPlayer(url, playerSuperView);
    connect(m_player, &SBPlayer::readyToPlay, this, [this] {
        m_isPlayed = true;
        if (m_hud) {
            m_hud->hideAndRemove();
        }
    });
    connect(m_player, &SBPlayer::timeReport, this, &JK_VideoPlayerWindowController::onTimeReport);
    connect(m_player, &SBPlayer::failed, this,
            [this] { showMessage(QStringLiteral("回放加载失败，请稍后再试")); });
    // The HUD was added to playerSuperView before the player was, so it has to be raised to stay
    // above it.
    if (m_hud) {
        m_hud->raise();
    }
    m_player->play();
}

// Keeps the play button and the pause layer opposite: while playing, the layer is shown to take
// the pausing click; in any other state, the button is shown and raised. Reports that arrive
// before the two widgets exist are ignored.
void JK_VideoPlayerWindowController::onTimeReport() {
    if (!playBtn || !maskView) {
        return;
    }
    const bool playing = m_player && m_player->status() == SBPlayer::Playing;
    playBtn->setVisible(!playing);
    if (!playing) {
        playBtn->raise();
    }
    maskView->setVisible(playing);
}

// Hides the pause layer at once but leaves the play button to onTimeReport(), which shows it when
// the status is no longer Playing.
void JK_VideoPlayerWindowController::PausePlayer() {
    if (maskView) {
        maskView->hide();
    }
    if (m_player) {
        m_player->pause();
    }
}

void JK_VideoPlayerWindowController::minsizeClick() {
    window()->showMinimized();
}

void JK_VideoPlayerWindowController::maxsizeClick() {
    m_isMax = !m_isMax;
    if (m_isMax) {
        window()->showMaximized();
    } else {
        window()->showNormal();
    }
}

// Pauses first, then tells the opener through clickAction. If the opener closes the window there,
// the close is routed back here and m_closing ends it, so clickAction is not called twice. The
// flag is cleared after the callback, so the callback must not delete this controller directly;
// deleteLater() is fine.
void JK_VideoPlayerWindowController::closeClick() {
    if (m_closing) {
        return; // the close that the opener's callback makes
    }
    m_closing = true;
    if (m_player) {
        m_player->pause();
    }
    if (clickAction) {
        clickAction(0);
    }
    m_closing = false;
}
