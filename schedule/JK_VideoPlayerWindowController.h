#pragma once

#include "core/BaseWindowController.h"

#include <QPointer>
#include <functional>

class ProgressHud;
class QLabel;
class QPushButton;
class SBPlayer;

// The player of a recorded lesson: a cover with a large play button; the first press decrypts the
// lesson's address (key from the settings), accepts it only as an http or https address, and
// plays it in the window with its playback controls. A click on the playing picture pauses;
// while not playing the play button shows again. The window has its own minimise, zoom and
// close controls in its title strip.
class JK_VideoPlayerWindowController : public BaseWindowController {
    Q_OBJECT
public:
    explicit JK_VideoPlayerWindowController(QObject* parent = nullptr);
    ~JK_VideoPlayerWindowController() override;

    QString fileUrl() const { return m_fileUrl; }
    void setFileUrl(const QString& fileUrl) { m_fileUrl = fileUrl; }
    QString titleString() const { return m_titleString; }
    void setTitleString(const QString& title);

    // The decrypted address when it is one the player may open, else an empty URL.
    static QUrl playableUrl(const QString& encrypted, const QString& key);

    void playClick();
    void PausePlayer();
    void minsizeClick();
    void maxsizeClick();
    void closeClick();

    SBPlayer* player() const { return m_player; }
    bool isMax() const { return m_isMax; }
    bool isPlayed() const { return m_isPlayed; }

    QLabel* backgroundImageView = nullptr;
    QPushButton* playBtn = nullptr;
    QLabel* titleLabel = nullptr;
    QWidget* playerSuperView = nullptr;
    QPushButton* maskView = nullptr;
    // Shown over the player area when the recording cannot be played.
    QLabel* messageLabel = nullptr;

    static constexpr int kTitleHeight = 24;
    static constexpr int kControlsHeight = 40;

protected:
    QSize defaultWindowSize() const override { return {960, 604}; }
    BaseWindow* makeWindow() override;
    void windowDidLoad() override;

private:
    void setUpUI();
    void layoutViews();
    void onTimeReport();
    void showMessage(const QString& text);

    QString m_fileUrl;
    QString m_titleString;
    SBPlayer* m_player = nullptr;
    QPointer<ProgressHud> m_hud;
    bool m_isMax = false;
    bool m_isPlayed = false;
    bool m_closing = false;
};
