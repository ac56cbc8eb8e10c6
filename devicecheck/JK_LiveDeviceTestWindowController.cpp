/*
 * Lays out three device sections and an enter button, then leaves the device work to a
 * DeviceChoiceForm that is given the widgets to drive. Loading runs in a fixed order: the widgets
 * and the form are built, the cameras, loudspeakers and microphones are listed, and last the
 * volumes and stored choices are put in place. Afterwards the public select and slider methods
 * pass their calls to the same form. The form is shared with the base class through setForm(), and
 * it reaches the engine through its handle.
 */
#include "devicecheck/JK_LiveDeviceTestWindowController.h"

#include "cloud/rtc/RtcEngine.h"
#include "core/BaseView.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/WidgetFactory.h"
#include "devicecheck/DeviceCheckStyle.h"
#include "devicecheck/DeviceChoiceForm.h"
#include "devicecheck/DeviceLevelMeter.h"
#include "devicecheck/DevicePopup.h"
#include "platform/WidgetStyle.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {
// Shared by the sections and the heading line: 30 + 500 leaves a margin of 30 on the right of the
// 560-wide window.
constexpr int kSectionLeft = 30;
constexpr int kSectionWidth = 500;

// The title ends at x = 90, just before the popups, which start at 96 in each section. A longer
// title would need both numbers changed.
QLabel* sectionTitle(QWidget* section, const QString& text) {
    QLabel* label = WidgetFactory::label(section, text, 15, QStringLiteral("#333333"));
    label->setGeometry(20, 14, 70, 30);
    return label;
}
} // namespace

JK_LiveDeviceTestWindowController::JK_LiveDeviceTestWindowController(QObject* parent)
    : PreClassCheckWindow(parent) {
}

JK_LiveDeviceTestWindowController::~JK_LiveDeviceTestWindowController() = default;

// Works before and after loading. Without a form the pointer is just kept, and buildWindow() hands
// it to the form's handle; with a form the handle is told at once. The pointer is not owned here.
void JK_LiveDeviceTestWindowController::setTrtcEngine(RtcEngine* trtcEngine) {
    m_trtcEngine = trtcEngine;
    if (form()) {
        form()->handle().setEngine(trtcEngine);
    }
}

// Empty until the window has loaded; asking does not load it.
QList<rtc::DeviceInfo> JK_LiveDeviceTestWindowController::cameraArray() const {
    return form() ? form()->devices(rtc::Camera) : QList<rtc::DeviceInfo>();
}

QList<rtc::DeviceInfo> JK_LiveDeviceTestWindowController::MicDeviceArray() const {
    return form() ? form()->devices(rtc::Microphone) : QList<rtc::DeviceInfo>();
}

// The order matters: buildWindow() sets the form that the four later steps use without a null
// test, and setUpUI() picks the stored devices after all three kinds have been listed.
void JK_LiveDeviceTestWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    buildWindow();
    setAVDevice();
    getSpeakerDevice();
    getMicDevice();
    setUpUI();
    // The window's own close button is the enter action (PreClassCheckWindow).
}

// Sections are placed by hand with gaps of 12: the camera ends at 56 + 266 = 322 and the
// loudspeaker starts at 334, which ends at 428 before the microphone at 440. A changed height
// means moving everything below it, down to the enter button at 562.
void JK_LiveDeviceTestWindowController::buildWindow() {
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("设备检测"));
    w->setFixedSize(defaultWindowSize());
    QLabel* title = DeviceCheckStyle::title(w, QStringLiteral("设备检测"));
    title->setGeometry(kSectionLeft, 14, 200, 32);
    QLabel* hint = WidgetFactory::label(w, QStringLiteral("进入教室前，请确认摄像头、扬声器和麦克风正常"), 13,
                                        QStringLiteral("#999999"), Qt::AlignRight | Qt::AlignVCenter);
    hint->setGeometry(kSectionLeft + 160, 14, kSectionWidth - 160, 32);

    m_cameraBackView = DeviceCheckStyle::section(w);
    m_cameraBackView->setGeometry(kSectionLeft, 56, kSectionWidth, 266);
    sectionTitle(m_cameraBackView, QStringLiteral("摄像头"));
    m_cameraPopUBtn = DeviceCheckStyle::popup(m_cameraBackView, QStringLiteral("选择摄像头"));
    m_cameraPopUBtn->setGeometry(96, 14, 384, 30);
    m_cameraTestView = new QWidget(m_cameraBackView);
    m_cameraTestView->setObjectName(QStringLiteral("cameraTestView"));
    m_cameraTestView->setAccessibleName(QStringLiteral("摄像头画面"));
    // 320 by 180 is a 16:9 area, centred in the 500-wide section: (500 - 320) / 2 = 90.
    m_cameraTestView->setGeometry(90, 62, 320, 180);
    // The placeholder picture and its text are children of the camera area, so they lie over it
    // until showCameraListed() hides them.
    m_cameraTestImageView = new QLabel(m_cameraTestView);
    m_cameraTestImageView->setPixmap(DeviceCheckStyle::picture(QStringLiteral("无摄像头"), 64));
    m_cameraTestImageView->setAlignment(Qt::AlignCenter);
    m_cameraTestImageView->setGeometry(0, 40, 320, 70);
    m_cameraTestImageLabel = WidgetFactory::label(m_cameraTestView, QStringLiteral("没有检测到摄像头"), 13,
                                                  QStringLiteral("#999999"), Qt::AlignCenter);
    m_cameraTestImageLabel->setGeometry(0, 114, 320, 22);

    m_loudspeakerBackview = DeviceCheckStyle::section(w);
    m_loudspeakerBackview->setGeometry(kSectionLeft, 334, kSectionWidth, 94);
    sectionTitle(m_loudspeakerBackview, QStringLiteral("扬声器"));
    m_loudspeakerPopUpBtn = DeviceCheckStyle::popup(m_loudspeakerBackview, QStringLiteral("选择扬声器"));
    m_loudspeakerPopUpBtn->setGeometry(96, 14, 384, 30);
    QPushButton* playBtn = DeviceCheckStyle::filledButton(m_loudspeakerBackview, QStringLiteral("播放测试音"),
                                                          QStringLiteral("#4DC975"), 14, 13);
    playBtn->setIcon(QIcon(DeviceCheckStyle::picture(QStringLiteral("播放声音"), 16)));
    playBtn->setGeometry(20, 56, 110, 28);
    m_loudSpeakerVolumeSlider =
        DeviceCheckStyle::volumeSlider(m_loudspeakerBackview, QStringLiteral("扬声器音量"));
    m_loudSpeakerVolumeSlider->setGeometry(150, 58, 270, 24);
    m_loudSpeakerVolumeLabel = WidgetFactory::label(m_loudspeakerBackview, QString(), 14);
    m_loudSpeakerVolumeLabel->setAccessibleName(QStringLiteral("扬声器音量"));
    m_loudSpeakerVolumeLabel->setGeometry(434, 58, 46, 24);

    m_micBackView = DeviceCheckStyle::section(w);
    m_micBackView->setGeometry(kSectionLeft, 440, kSectionWidth, 108);
    sectionTitle(m_micBackView, QStringLiteral("麦克风"));
    m_micPopUpBtn = DeviceCheckStyle::popup(m_micBackView, QStringLiteral("选择麦克风"));
    m_micPopUpBtn->setGeometry(96, 14, 384, 30);
    QLabel* volume =
        WidgetFactory::label(m_micBackView, QStringLiteral("音量"), 13, QStringLiteral("#666666"));
    volume->setGeometry(20, 54, 70, 24);
    m_micVolumeSlider = DeviceCheckStyle::volumeSlider(m_micBackView, QStringLiteral("麦克风音量"));
    m_micVolumeSlider->setGeometry(96, 54, 324, 24);
    m_micVolumeLabel = WidgetFactory::label(m_micBackView, QString(), 14);
    m_micVolumeLabel->setAccessibleName(QStringLiteral("麦克风音量"));
    m_micVolumeLabel->setGeometry(434, 54, 46, 24);
    QLabel* level =
        WidgetFactory::label(m_micBackView, QStringLiteral("输入检测"), 13, QStringLiteral("#666666"));
    level->setGeometry(20, 80, 70, 20);
    m_micWaveView = new QWidget(m_micBackView);
    m_micWaveView->setObjectName(QStringLiteral("micWaveView"));
    m_micWaveView->setGeometry(96, 86, 147, 9);
    m_meter = new DeviceLevelMeter({6, 3, 9, 1}, m_micWaveView);

    m_enterBtn =
        DeviceCheckStyle::filledButton(w, QStringLiteral("进入教室"), QStringLiteral("#FF0000"), 10, 16);
    // Centred: 560 / 2 - 100 = 180, for a width of 200.
    m_enterBtn->setGeometry(defaultWindowSize().width() / 2 - 100, 562, 200, 40);

    // The form works on these widgets directly, so all of them must exist by now.
    DeviceChoiceForm::Controls controls;
    controls.cameraPopup = m_cameraPopUBtn;
    controls.cameraView = m_cameraTestView;
    controls.speakerPopup = m_loudspeakerPopUpBtn;
    controls.speakerSlider = m_loudSpeakerVolumeSlider;
    controls.speakerLabel = m_loudSpeakerVolumeLabel;
    controls.micPopup = m_micPopUpBtn;
    controls.micSlider = m_micVolumeSlider;
    controls.micLabel = m_micVolumeLabel;
    controls.meter = m_meter;
    auto* choice = new DeviceChoiceForm(controls, this);
    // Passes on an engine that was set before there was a form; from here on setTrtcEngine()
    // reaches the handle itself.
    choice->handle().setEngine(m_trtcEngine);
    // Connected before windowDidLoad() goes on to list the cameras, so a signal sent during that
    // first listing is not missed.
    connect(choice, &DeviceChoiceForm::cameraListed, this,
            &JK_LiveDeviceTestWindowController::showCameraListed);
    // From here on form() gives the new form, which the listing steps and the select methods
    // depend on.
    setForm(choice, playBtn);
    connect(m_enterBtn, &QPushButton::clicked, this, &JK_LiveDeviceTestWindowController::enterClick);
}

// isHeld() has to be read before manager() is called: a manager that is already held skips the
// mirror setting, and a null one does too. The cameras are listed in either case.
void JK_LiveDeviceTestWindowController::setAVDevice() {
    // At the first use of the device manager the local picture is set not to be mirrored.
    if (!form()->handle().isHeld() && form()->manager()) {
        if (RtcEngine* engine = form()->handle().liveEngine()) {
            engine->setOwnVideoMirrorType(rtc::MirrorOff);
        }
    }
    form()->listDevices(rtc::Camera);
    WidgetStyle::set(m_cameraTestView, QStringLiteral("background-color"), QStringLiteral("#F5F6F7"));
}

void JK_LiveDeviceTestWindowController::getSpeakerDevice() {
    form()->listDevices(rtc::Speaker);
}

void JK_LiveDeviceTestWindowController::getMicDevice() {
    form()->listDevices(rtc::Microphone);
}

void JK_LiveDeviceTestWindowController::setUpUI() {
    form()->showVolumes();
    form()->chooseStored(rtc::Camera);
    form()->chooseStored(rtc::Microphone);
    form()->chooseStored(rtc::Speaker);
}

// The placeholder and the camera picture exclude each other: with at least one camera both labels
// are hidden, with none they come back.
void JK_LiveDeviceTestWindowController::showCameraListed(bool any) {
    m_cameraTestImageView->setVisible(!any);
    m_cameraTestImageLabel->setVisible(!any);
}

// The result of window() is not used. The call makes sure the window is loaded, since form() is
// dereferenced right after it without a null test; the other select and slider methods do the
// same.
void JK_LiveDeviceTestWindowController::cameraPopBtnSelect(int index) {
    window();
    form()->choose(rtc::Camera, index);
}

void JK_LiveDeviceTestWindowController::speakerPopBtnSelect(int index) {
    window();
    form()->choose(rtc::Speaker, index);
}

void JK_LiveDeviceTestWindowController::micPopBtnSelect(int index) {
    window();
    form()->choose(rtc::Microphone, index);
}

void JK_LiveDeviceTestWindowController::sliderAction() {
    window();
    form()->volumeMoved(rtc::Speaker);
}

void JK_LiveDeviceTestWindowController::micVolumeSilder() {
    window();
    form()->volumeMoved(rtc::Microphone);
}

// Unlike the select methods this does not load the window: before loading there is no meter and
// nothing happens.
void JK_LiveDeviceTestWindowController::resetWave() {
    if (m_meter) {
        m_meter->resetWave();
    }
}
