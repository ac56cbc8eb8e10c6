/*
 * Builds the loudspeaker-only check window and hands its controls to a DeviceChoiceForm, which
 * does the device work. The window class itself keeps no device state: loading, the popup's choice
 * and the slider all end in calls to form(), with rtc::Speaker naming the device kind where one is
 * needed. The form exists only after setUpUI(), so everything that uses it has to come later.
 */
#include "devicecheck/JK_AuditorLiveDeviceTestWindowController.h"

#include "core/BaseView.h"
#include "core/WidgetFactory.h"
#include "devicecheck/DeviceCheckStyle.h"
#include "devicecheck/DeviceChoiceForm.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

JK_AuditorLiveDeviceTestWindowController::JK_AuditorLiveDeviceTestWindowController(QObject* parent)
    : PreClassCheckWindow(parent) {
}

JK_AuditorLiveDeviceTestWindowController::~JK_AuditorLiveDeviceTestWindowController() = default;

void JK_AuditorLiveDeviceTestWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    // The order matters: setUpUI() sets the form that the next three calls use, and the
    // loudspeakers are listed before the stored one is chosen among them.
    setUpUI();
    getSpeakerDevice();
    form()->showVolumes();
    form()->chooseStored(rtc::Speaker);
    // The window's own close button is the enter action (PreClassCheckWindow).
}

void JK_AuditorLiveDeviceTestWindowController::setUpUI() {
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("设备检测"));
    // The size is fixed, so the positions below are computed once and no resize handling is
    // needed.
    w->setFixedSize(defaultWindowSize());
    const int left = 30;
    // 520 - 2 * 30 = 460, the width of the section; positions inside it are relative to its own
    // corner.
    const int width = defaultWindowSize().width() - 2 * left;
    QLabel* title = DeviceCheckStyle::title(w, QStringLiteral("设备检测"));
    title->setGeometry(left, 14, 200, 32);
    QLabel* hint = WidgetFactory::label(w, QStringLiteral("进入教室前，请确认扬声器正常"), 13,
                                        QStringLiteral("#999999"), Qt::AlignRight | Qt::AlignVCenter);
    hint->setGeometry(left + 160, 14, width - 160, 32);

    m_loudspeakerBackview = DeviceCheckStyle::section(w);
    m_loudspeakerBackview->setGeometry(left, 58, width, 110);
    QLabel* kind = WidgetFactory::label(m_loudspeakerBackview, QStringLiteral("扬声器"), 15);
    kind->setGeometry(20, 16, 70, 30);
    m_loudspeakerPopUpBtn = DeviceCheckStyle::popup(m_loudspeakerBackview, QStringLiteral("选择扬声器"));
    m_loudspeakerPopUpBtn->setGeometry(96, 16, width - 116, 30);
    QPushButton* playBtn = DeviceCheckStyle::filledButton(m_loudspeakerBackview, QStringLiteral("播放测试音"),
                                                          QStringLiteral("#4DC975"), 14, 13);
    playBtn->setIcon(QIcon(DeviceCheckStyle::picture(QStringLiteral("播放声音"), 16)));
    playBtn->setGeometry(20, 64, 110, 28);
    m_loudSpeakerVolumeSlider =
        DeviceCheckStyle::volumeSlider(m_loudspeakerBackview, QStringLiteral("扬声器音量"));
    m_loudSpeakerVolumeSlider->setGeometry(150, 66, width - 220, 24);
    // Created without text; the form receives it together with the slider, and windowDidLoad()
    // calls showVolumes() after that.
    m_loudSpeakerVolumeLabel = WidgetFactory::label(m_loudspeakerBackview, QString(), 14);
    m_loudSpeakerVolumeLabel->setAccessibleName(QStringLiteral("扬声器音量"));
    m_loudSpeakerVolumeLabel->setGeometry(width - 60, 66, 46, 24);

    m_enterBtn =
        DeviceCheckStyle::filledButton(w, QStringLiteral("进入教室"), QStringLiteral("#FF0000"), 10, 16);
    m_enterBtn->setGeometry(defaultWindowSize().width() / 2 - 100, 200, 200, 40);

    // Only the loudspeaker's controls are filled in, as this window has none for a camera or a
    // microphone.
    DeviceChoiceForm::Controls controls;
    controls.speakerPopup = m_loudspeakerPopUpBtn;
    controls.speakerSlider = m_loudSpeakerVolumeSlider;
    controls.speakerLabel = m_loudSpeakerVolumeLabel;
    // The play button is not kept in a member; it is passed on here beside the form.
    setForm(new DeviceChoiceForm(controls, this), playBtn);
    connect(m_enterBtn, &QPushButton::clicked, this, &JK_AuditorLiveDeviceTestWindowController::enterClick);
}

void JK_AuditorLiveDeviceTestWindowController::getSpeakerDevice() {
    form()->listDevices(rtc::Speaker);
}

void JK_AuditorLiveDeviceTestWindowController::speakerPopBtnSelect(int index) {
    // The result is unused: the call is there to have the window loaded, since form() is set in
    // setUpUI(). The index goes on unchanged, -1 included.
    window();
    form()->choose(rtc::Speaker, index);
}

void JK_AuditorLiveDeviceTestWindowController::sliderAction() {
    window();
    form()->volumeMoved(rtc::Speaker);
}
