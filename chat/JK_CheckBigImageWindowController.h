#pragma once

#include "core/BaseWindowController.h"

#include <functional>

class JK_FitImageView;
class QPushButton;

// The chat's picture viewer: a window above the class window that shows one chat picture large.
// Its close button (and any other way it closes) reports false through openNewWindow.
class JK_CheckBigImageWindowController : public BaseWindowController {
    Q_OBJECT
public:
    explicit JK_CheckBigImageWindowController(QObject* parent = nullptr);

    QString imageUrl() const { return m_imageUrl; }
    // Shows the picture at the address (http or https), loaded one turn of the event loop later;
    // the picture shown before goes at once.
    void setImageUrl(const QString& url);

    std::function<void(bool)> openNewWindow;
    void setOpenNewWindow(std::function<void(bool)> block) { openNewWindow = std::move(block); }

    // The close button (and Escape): closes the viewer.
    void backClick();

    // Its window's views (loading the window when it is not yet).
    JK_FitImageView* imageView();
    QPushButton* closeBtn();

protected:
    QSize defaultWindowSize() const override { return QSize(800, 560); }
    void windowDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadImage();
    void layoutWindow();
    void windowClosed();

    QString m_imageUrl;
    quint64 m_generation = 0;
    bool m_shown = false;
    JK_FitImageView* m_imageView = nullptr;
    QPushButton* m_closeBtn = nullptr;
};
