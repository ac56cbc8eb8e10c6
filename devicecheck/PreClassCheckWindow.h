#pragma once

#include "core/BaseWindowController.h"

#include <QList>
#include <functional>

#include "cloud/rtc/RtcTypes.h"

class DeviceChoiceForm;
class QPushButton;
class RtcDeviceManager;

// What the two pre-class checks share. The enter button and the title bar's close button stop every
// test and then run the enter callback, once (it closes the window and enters the class); the
// window does not close itself, and stays open with its tests stopped when there is no callback.
// When the window's owner closes it without entering (the class ended first) the tests stop too.
// The device manager is let go either way. The test-clip button shows whether the clip plays.
class PreClassCheckWindow : public BaseWindowController {
    Q_OBJECT
public:
    void setEnterClassBlock(std::function<void()> block) { m_enterClassBlock = std::move(block); }

    // The engine's device manager while the window holds it.
    RtcDeviceManager* manager() const;
    QList<rtc::DeviceInfo> speakerDeviceArray() const;
    bool isStartSpeakerTest() const;
    DeviceChoiceForm* form() const { return m_form; }
    QPushButton* playBtn() const { return m_playBtn; }

    // The test clip on the current loudspeaker: on, or off again.
    void playSpeaker();
    void enterClick();

protected:
    explicit PreClassCheckWindow(QObject* parent);

    // The window's device choice and its test-clip button, made when the window loads.
    void setForm(DeviceChoiceForm* form, QPushButton* playBtn);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSpeakerTest(bool playing);

    std::function<void()> m_enterClassBlock;
    bool m_entered = false;
    DeviceChoiceForm* m_form = nullptr;
    QPushButton* m_playBtn = nullptr;
};
