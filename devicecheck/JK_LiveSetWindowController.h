#pragma once

#include "core/BaseWindowController.h"

#include <QPointer>
#include <functional>

class JK_LiveSetViewController;
class QLabel;
class QPushButton;

// The in-class settings window (a child window of the live-class window, without a cover): a strip
// of 33 points with its title and close control above the settings page (JK_LiveSetViewController),
// which is built one turn of the event loop after the window loads.
//
// closeAction runs when the window closes itself: from the page's done button, its close control and
// the window manager's close button; not when its owner closes it. Every way of closing stops the
// page's tests; showing the window again runs the microphone test again on fresh device lists.
class JK_LiveSetWindowController : public BaseWindowController {
    Q_OBJECT
public:
    static constexpr int kStripHeight = 33;

    explicit JK_LiveSetWindowController(QObject* parent = nullptr);
    ~JK_LiveSetWindowController() override;

    void setCloseAction(std::function<void()> closeAction) { m_closeAction = std::move(closeAction); }
    // The page, once built.
    JK_LiveSetViewController* setVC() const { return m_setVC; }
    QPushButton* closeButton() const { return m_closeButton; }

    // The close control: the tests stop, closeAction runs, the window closes.
    void closeChatWIndow();

protected:
    QSize defaultWindowSize() const override { return QSize(440, 440); }
    void windowDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildContent();

    std::function<void()> m_closeAction;
    QPointer<JK_LiveSetViewController> m_setVC;
    QPushButton* m_closeButton = nullptr;
};
