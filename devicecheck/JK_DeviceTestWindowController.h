#pragma once

#include "core/BaseWindowController.h"

#include <QPointer>

class DeviceWindowBar;
class JK_HomeWindowController;
class JK_SubDeviceTestWindowController;
class QPushButton;

// The start window of the stand-alone device test, opened from the home window's account menu. Its
// begin button opens a fresh test wizard (camera, loudspeaker, microphone, result) in place of this
// window; closing it brings the home window back, and so does every exit from the wizard. The home
// window stays hidden while the start window or the wizard is on screen. Nothing is stored.
class JK_DeviceTestWindowController : public BaseWindowController {
    Q_OBJECT
public:
    explicit JK_DeviceTestWindowController(QObject* parent = nullptr);
    ~JK_DeviceTestWindowController() override;

    // The home window brought back at every exit; set each time the home window opens the test.
    void setHomeWC(JK_HomeWindowController* homeWC);
    JK_HomeWindowController* homeWC() const;
    // The wizard of the latest begin (a new one at every begin).
    JK_SubDeviceTestWindowController* subTestWC() const;
    QPushButton* beginTestBtn() const { return m_beginTestBtn; }
    DeviceWindowBar* windowBar() const { return m_bar; }

    void beginTestClick();
    // The window's close controls: the window closes and the home window comes back.
    void backClick();
    void closeWIndow() { backClick(); }
    void maxSizeWindow();
    void minisizeWindow();

protected:
    QSize defaultWindowSize() const override { return QSize(600, 440); }
    void windowDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUI();

    QPointer<JK_HomeWindowController> m_homeWC;
    QPointer<JK_SubDeviceTestWindowController> m_subTestWC;
    DeviceWindowBar* m_bar = nullptr;
    QPushButton* m_beginTestBtn = nullptr;
};
