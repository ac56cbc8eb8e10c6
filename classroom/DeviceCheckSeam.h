#pragma once

#include <functional>
#include <memory>

class JK_LiveWindowController;
class QWidget;
class RtcEngine;

// The live window's one way to the device-check windows: the pre-class check that stands between
// opening the window and entering the class, and the in-class settings window.
class DeviceCheckSeam {
public:
    virtual ~DeviceCheckSeam() = default;

    static std::unique_ptr<DeviceCheckSeam> make(JK_LiveWindowController* window);

    // Makes the pre-class check and returns its window (the live window attaches it): the full
    // check with the engine for a regular student, the loudspeaker-only check (no engine)
    // otherwise. Its enter button stops its tests and calls `enterClass`.
    virtual QWidget* makePreClassCheck(bool regularStudent, RtcEngine* engine,
                                       std::function<void()> enterClass) = 0;
    virtual QWidget* preClassCheckWindow() const = 0;
    // The check is no longer needed (its window was closed by the live window).
    virtual void releasePreClassCheck() = 0;

    // The settings window, made on first use and reused, with the callback it runs when it closes
    // itself (done or close button); nullptr when there is no settings window to show.
    virtual QWidget* makeSettingsWindow(std::function<void()> closeAction) = 0;
    // The settings window once made, else nullptr.
    virtual QWidget* settingsWindow() const = 0;
    // Stops the settings page's device tests (before the live window closes the settings window).
    virtual void stopSettingsTests() = 0;
};
