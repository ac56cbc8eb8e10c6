/*
 * Runs the engine's microphone check on one device and shows its level on a meter while the user
 * decides whether the bars move. popBtnSelect is the one place that starts the check: it is
 * reached when the page appears, when the user picks a device and when a changed device list calls
 * for it. The chosen device is remembered by id in m_selectMicId, and m_testRunning tells whether
 * a check is there to stop. Answers, setStopTest(true) and an emptied device list stop the check
 * and then reset the meter.
 */
#include "devicecheck/JK_MicTestViewController.h"

#include "core/WidgetFactory.h"
#include "devicecheck/DeviceCheckStyle.h"
#include "devicecheck/DeviceLevelMeter.h"
#include "devicecheck/DevicePopup.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

JK_MicTestViewController::JK_MicTestViewController(QObject* parent)
    : DeviceTestPage(rtc::Microphone,
                     {QStringLiteral("麦克风"), QStringLiteral("没有检测到麦克风"),
                      QStringLiteral("对着麦克风说话时，能看到音量条波动吗？"), QStringLiteral("看不到波动"),
                      QStringLiteral("可以看到波动")},
                     false, parent) {
}

JK_MicTestViewController::~JK_MicTestViewController() {
    stopMicTest();
}

void JK_MicTestViewController::viewDidLoad() {
    DeviceTestPage::viewDidLoad();
    getMicDevice();
}

void JK_MicTestViewController::buildContent(QWidget* panel) {
    // A picture of the microphone; it acts on nothing.
    m_playBtn = new QPushButton(panel);
    m_playBtn->setFlat(true);
    m_playBtn->setIcon(QIcon(DeviceCheckStyle::picture(QStringLiteral("麦克风"), 72)));
    m_playBtn->setIconSize(QSize(72, 72));
    m_playBtn->setAccessibleName(QStringLiteral("麦克风"));
    // Together with NoFocus this keeps the button from taking clicks or keyboard focus.
    m_playBtn->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_playBtn->setFocusPolicy(Qt::NoFocus);
    m_playBtn->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    m_playBtn->setGeometry(260, 74, 80, 80);

    QLabel* hint = WidgetFactory::label(panel, QStringLiteral("请对着麦克风说话，观察下方的音量条"), 14,
                                        QStringLiteral("#666666"), Qt::AlignCenter);
    hint->setGeometry(0, 176, 600, 24);

    m_volumeBackView = new QWidget(panel);
    m_volumeBackView->setObjectName(QStringLiteral("volumeBackView"));
    // 104 + 392 + 104 = 600, so the meter is centred under the hint, which is 600 wide.
    m_volumeBackView->setGeometry(104, 236, 392, 23);
    m_meter = new DeviceLevelMeter({16, 8, 23, 4}, m_volumeBackView);
    m_meter->move(0, 0);

    connect(devicePopup(), &DevicePopup::chosen, this, [this](int index) { popBtnSelect(index); });
    connect(negativeButton(), &QPushButton::clicked, this, &JK_MicTestViewController::cantListenClick);
    connect(positiveButton(), &QPushButton::clicked, this, &JK_MicTestViewController::canListenClick);
}

QList<rtc::DeviceInfo> JK_MicTestViewController::MicDeviceArray() const {
    return devicePopup() ? devicePopup()->devices() : QList<rtc::DeviceInfo>();
}

void JK_MicTestViewController::getMicDevice() {
    listDevices();
}

void JK_MicTestViewController::popBtnSelect(int index) {
    // Called for its effect: the popup and m_meter used below belong to the view, so it has to be
    // loaded first.
    view();
    if (devicePopup()->isEmpty()) {
        return;
    }
    if (index < 0) {
        // Looks the earlier choice up by id. If it is now third in the list, index becomes 2; if
        // it is gone, indexOf gives a negative number and the first entry is taken.
        const int kept = devicePopup()->indexOf(m_selectMicId);
        index = kept >= 0 ? kept : 0;
    }
    RtcDeviceManager* devices = manager();
    if (!devices || index >= devicePopup()->size()) {
        return;
    }
    devicePopup()->select(index);
    // The id is kept rather than the index, because positions shift: with A and B listed and B
    // chosen, B moves from 1 to 0 when A is unplugged.
    m_selectMicId = devicePopup()->at(index).id;
    devices->makeDeviceCurrent(rtc::Microphone, m_selectMicId);
    // Levels go straight to the meter through its own callback; this class does not handle them.
    devices->startMicrophoneCheck(500, m_meter, m_meter->levelCallback());
    m_testRunning = true;
}

void JK_MicTestViewController::devicesChanged() {
    // The list is refreshed first, as the tests below read the popup.
    getMicDevice();
    if (devicePopup()->isEmpty()) {
        stopMicTest();
        resetWave();
    } else if (view()->isVisible() && (!m_testRunning || devicePopup()->indexOf(m_selectMicId) < 0)) {
        // Plugging in a second microphone during a check on the first changes nothing, because the
        // check is running and its id is still listed. A hidden page is left alone; pageWillAppear
        // starts its check later.
        popBtnSelect();
    }
}

void JK_MicTestViewController::resetWave() {
    // There is no meter until buildContent has run.
    if (m_meter) {
        m_meter->resetWave();
    }
}

void JK_MicTestViewController::stopMicTest() {
    if (!m_testRunning) {
        return;
    }
    m_testRunning = false;
    if (RtcDeviceManager* devices = heldManager()) {
        devices->stopMicrophoneCheck();
    }
}

void JK_MicTestViewController::canListenClick() {
    answer(1);
    stopMicTest();
    // The reset follows the stop, so that a running check does not colour the bars again.
    resetWave();
}

void JK_MicTestViewController::cantListenClick() {
    answer(negativeStatus());
    stopMicTest();
    resetWave();
}

void JK_MicTestViewController::setStopTest(bool stop) {
    DeviceTestPage::setStopTest(stop);
    // A false value does not start the check; that is left to pageWillAppear.
    if (stop) {
        stopMicTest();
        resetWave();
    }
}
