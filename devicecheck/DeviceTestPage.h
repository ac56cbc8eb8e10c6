#pragma once

#include "core/BaseViewController.h"
#include "devicecheck/DeviceManagerHandle.h"

#include <QPointer>

class BaseView;
class DevicePopup;
class QComboBox;
class QLabel;
class QPushButton;

// What the device-test wizard's camera, loudspeaker and microphone pages share: a grey panel with
// the kind's name and its device popup, the question below it and the two answers (the negative
// one red, the positive one green), all centred in the page; and the engine's device manager,
// taken at first use, which tells the page when devices of its kind appear or go.
//
// A negative answer gives status 0 while the popup lists a device, 3 when it lists none; a kind
// without devices hides the positive answer.
class DeviceTestPage : public BaseViewController {
    Q_OBJECT
public:
    struct Texts {
        QString kind;     // the kind's name beside the popup
        QString noneText; // the popup's only entry when there is no device
        QString question;
        QString negative;
        QString positive;
    };

    ~DeviceTestPage() override;

    int deviceType() const { return m_type; }
    DevicePopup* devicePopup() const { return m_popup; }
    QComboBox* SelectDevicePopUpBtn() const;
    BaseView* backGrayView() const { return m_backGrayView; }
    QLabel* questionLabel() const { return m_questionLabel; }

    // The status of a negative answer now: 0 with a device listed, 3 without.
    int negativeStatus() const;
    // The wizard has closed: the page stops its test and lets the device manager go.
    void releaseDevices();

    static constexpr int kContentWidth = 600;
    static constexpr int kPanelTop = 14;
    static constexpr int kPanelHeight = 342;

protected:
    DeviceTestPage(int type, const Texts& texts, bool reversed, QObject* parent);

    QWidget* makeView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The page's own controls in the grey panel (600 × 342; the popup row takes its top 62).
    virtual void buildContent(QWidget* panel) = 0;
    // The page is about to be shown.
    virtual void pageWillAppear() {}
    // Devices of the page's kind appeared or went.
    virtual void devicesChanged() {}

    // The device manager, taken now when not held (nullptr once its engine is gone).
    RtcDeviceManager* manager() { return m_manager.take(); }
    // The manager only while held.
    RtcDeviceManager* heldManager() const { return m_manager.held(); }
    DeviceManagerHandle& managerHandle() { return m_manager; }
    // Lists the kind's devices into the popup and shows or hides the positive answer.
    void listDevices();
    // The negative answer (left) and the positive one (right).
    QPushButton* negativeButton() const { return m_negativeBtn; }
    QPushButton* positiveButton() const { return m_positiveBtn; }
    // Reports an answer when the wizard listens.
    void answer(int status);

private:
    void layoutPage();

    int m_type;
    Texts m_texts;
    bool m_reversed;
    DeviceManagerHandle m_manager;
    DevicePopup* m_popup = nullptr;
    BaseView* m_backGrayView = nullptr;
    QLabel* m_kindLabel = nullptr;
    QLabel* m_questionLabel = nullptr;
    QPushButton* m_negativeBtn = nullptr;
    QPushButton* m_positiveBtn = nullptr;
};
