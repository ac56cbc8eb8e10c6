/*
 * Lets the user play a test clip on a chosen loudspeaker, set its volume and say whether it was
 * heard. The device list comes from the base page's popup; choosing an entry makes that device
 * current and plays the clip through the same playClick as the play button. m_testRunning links
 * the parts: playClick sets it, the engine's finished report or stopSpeakerTest clears it.
 * Answers, setStopTest(true) and the destructor all stop the clip through stopSpeakerTest.
 */
#include "devicecheck/JK_LoudspeakerTestViewController.h"

#include "core/WidgetFactory.h"
#include "devicecheck/DeviceCheckStyle.h"
#include "devicecheck/DevicePopup.h"

#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

JK_LoudspeakerTestViewController::JK_LoudspeakerTestViewController(QObject* parent)
    : DeviceTestPage(rtc::Speaker,
                     {QStringLiteral("扬声器"), QStringLiteral("没有检测到扬声器"),
                      QStringLiteral("点击播放后，能听到声音吗？"), QStringLiteral("听不到"),
                      QStringLiteral("可以听到")},
                     true, parent) {
}

JK_LoudspeakerTestViewController::~JK_LoudspeakerTestViewController() {
    stopSpeakerTest();
}

void JK_LoudspeakerTestViewController::viewDidLoad() {
    // The base comes first: getSpeakerDevice writes to the slider and the volume label, which
    // buildContent must have made by then.
    DeviceTestPage::viewDidLoad();
    getSpeakerDevice();
}

void JK_LoudspeakerTestViewController::buildContent(QWidget* panel) {
    auto* picture = new QLabel(panel);
    picture->setPixmap(DeviceCheckStyle::picture(QStringLiteral("扬声器"), 72));
    picture->setAlignment(Qt::AlignCenter);
    picture->setGeometry(0, 74, 600, 80);

    m_playBtn =
        DeviceCheckStyle::filledButton(panel, QStringLiteral("播放声音"), QStringLiteral("#4DC975"), 20);
    m_playBtn->setIcon(QIcon(DeviceCheckStyle::picture(QStringLiteral("播放声音"), 18)));
    m_playBtn->setIconSize(QSize(18, 18));
    m_playBtn->setGeometry(220, 170, 160, 40);
    connect(m_playBtn, &QPushButton::clicked, this, &JK_LoudspeakerTestViewController::playClick);

    QLabel* volume = WidgetFactory::label(panel, QStringLiteral("音量"), 14, QStringLiteral("#666666"));
    volume->setGeometry(90, 250, 50, 24);
    m_slider = DeviceCheckStyle::volumeSlider(panel, QStringLiteral("扬声器音量"));
    m_slider->setGeometry(140, 250, 320, 24);
    m_volumeLabel = WidgetFactory::label(panel, QString(), 14, QStringLiteral("#333333"));
    m_volumeLabel->setAccessibleName(QStringLiteral("扬声器音量"));
    m_volumeLabel->setGeometry(474, 250, 50, 24);
    connect(m_slider, &QSlider::valueChanged, this, &JK_LoudspeakerTestViewController::sliderAction);

    connect(devicePopup(), &DevicePopup::chosen, this, &JK_LoudspeakerTestViewController::popBtnSelect);
    connect(negativeButton(), &QPushButton::clicked, this,
            &JK_LoudspeakerTestViewController::cantListenClick);
    connect(positiveButton(), &QPushButton::clicked, this, &JK_LoudspeakerTestViewController::canListenClick);
}

QList<rtc::DeviceInfo> JK_LoudspeakerTestViewController::speakerDeviceArray() const {
    // Gives an empty list while there is no popup.
    return devicePopup() ? devicePopup()->devices() : QList<rtc::DeviceInfo>();
}

void JK_LoudspeakerTestViewController::getSpeakerDevice() {
    listDevices();
    // The slider starts at the volume the engine plays at now.
    if (RtcDeviceManager* devices = manager()) {
        // Without the blocker setValue() would emit valueChanged, and sliderAction would send the
        // level just read back to the engine. The label is therefore filled by hand.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(devices->currentDeviceLevel(rtc::Speaker));
        // Reads the slider instead of the engine's number, because QSlider holds a value to its
        // range and the label should show what the slider shows.
        m_volumeLabel->setText(QString::number(m_slider->value()));
    }
}

void JK_LoudspeakerTestViewController::popBtnSelect(int index) {
    RtcDeviceManager* devices = manager();
    // With two loudspeakers listed, 0 and 1 pass; -1 and 2 are ignored.
    if (!devices || index < 0 || index >= devicePopup()->size()) {
        return;
    }
    devicePopup()->select(index);
    // The device is made current before playClick, so that the clip starts on the new choice and
    // not on the previous one.
    devices->makeDeviceCurrent(rtc::Speaker, devicePopup()->at(index).id);
    playClick();
}

void JK_LoudspeakerTestViewController::playClick() {
    RtcDeviceManager* devices = manager();
    if (!devices) {
        return;
    }
    QPointer<JK_LoudspeakerTestViewController> self(this);
    // The engine may report after the page has gone, hence self. Only a report with finished set
    // clears the flag; others leave the test counted as running, so that it can still be stopped.
    devices->startSpeakerCheck(RtcDeviceManager::testClipPath(), this, [self](int, bool finished) {
        if (self && finished) {
            self->m_testRunning = false;
        }
    });
    m_testRunning = true;
}

void JK_LoudspeakerTestViewController::sliderAction() {
    const int value = m_slider->value();
    // The label follows the slider even when there is no manager to take the level.
    m_volumeLabel->setText(QStringLiteral("%1").arg(value));
    if (RtcDeviceManager* devices = manager()) {
        devices->setCurrentDeviceLevel(rtc::Speaker, value);
    }
}

void JK_LoudspeakerTestViewController::canListenClick() {
    answer(1);
    // If the answer has already made the wizard change tabs, setStopTest(true) has stopped the
    // clip and this call returns at once.
    stopSpeakerTest();
}

void JK_LoudspeakerTestViewController::cantListenClick() {
    answer(negativeStatus());
    stopSpeakerTest();
}

void JK_LoudspeakerTestViewController::stopSpeakerTest() {
    // The flag lets every caller stop without asking first: a second call, or one after the clip
    // has ended, does not reach the engine.
    if (!m_testRunning) {
        return;
    }
    m_testRunning = false;
    if (RtcDeviceManager* devices = heldManager()) {
        devices->stopSpeakerCheck();
    }
}

void JK_LoudspeakerTestViewController::setStopTest(bool stop) {
    DeviceTestPage::setStopTest(stop);
    // A false value starts nothing here; the clip plays only on the play button or a choice in the
    // popup.
    if (stop) {
        stopSpeakerTest();
    }
}
