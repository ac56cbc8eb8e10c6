/*
 * Builds the settings page and connects it to a DeviceChoiceForm, which lists the devices and
 * handles choices and volumes. The mirror switch is handled here instead, with its state kept in
 * m_isMirror, the engine and the session store. Loading builds the widgets and the form first,
 * then lists the devices, then shows the stored settings. The device manager is let go when the
 * tests stop or the done button is pressed, while the form stays and can be refreshed later.
 */
#include "devicecheck/JK_LiveSetViewController.h"

#include "cloud/rtc/RtcEngine.h"
#include "core/BaseView.h"
#include "core/Singleton.h"
#include "core/WidgetFactory.h"
#include "devicecheck/DeviceCheckStyle.h"
#include "devicecheck/DeviceChoiceForm.h"
#include "devicecheck/DeviceLevelMeter.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

namespace {
// 20 + 400 + 20 gives the page width of 440 set in makeView().
constexpr int kLeft = 20;
constexpr int kWidth = 400;

// Returns the section and hands its popup back through the pointer argument, which must not be
// null. The popup spans 80 to 384, leaving 16 on the right, the same as the title's left margin.
BaseView* section(QWidget* parent, const QString& title, int top, int height, QComboBox** popup,
                  const QString& purpose) {
    BaseView* view = DeviceCheckStyle::section(parent);
    view->setGeometry(kLeft, top, kWidth, height);
    QLabel* label = WidgetFactory::label(view, title, 14);
    label->setGeometry(16, 12, 60, 28);
    *popup = DeviceCheckStyle::popup(view, purpose);
    (*popup)->setGeometry(80, 12, 304, 28);
    return view;
}

// The row takes up 50 to 74 inside its section, so the section must be at least that high; the two
// callers use 84 and 118. The value label comes back through the pointer argument, again not null.
QSlider* volumeRow(QWidget* section, const QString& purpose, QLabel** valueLabel) {
    QLabel* label = WidgetFactory::label(section, QStringLiteral("音量"), 13, QStringLiteral("#666666"));
    label->setGeometry(16, 50, 60, 24);
    QSlider* slider = DeviceCheckStyle::volumeSlider(section, purpose);
    slider->setGeometry(80, 50, 254, 24);
    *valueLabel = WidgetFactory::label(section, QString(), 14);
    (*valueLabel)->setAccessibleName(purpose);
    (*valueLabel)->setGeometry(344, 50, 44, 24);
    return slider;
}
} // namespace

JK_LiveSetViewController::JK_LiveSetViewController(QObject* parent) : BaseViewController(parent) {
}

JK_LiveSetViewController::~JK_LiveSetViewController() = default;

QWidget* JK_LiveSetViewController::makeView() {
    auto* view = new QWidget;
    view->resize(440, 407);
    return view;
}

// Reports what the handle holds at the moment, so the answer can be null after stopTests() or
// enterClick() as well as before the page has loaded.
RtcDeviceManager* JK_LiveSetViewController::manager() const {
    return m_form ? m_form->handle().held() : nullptr;
}

QList<rtc::DeviceInfo> JK_LiveSetViewController::cameraArray() const {
    return m_form ? m_form->devices(rtc::Camera) : QList<rtc::DeviceInfo>();
}

QList<rtc::DeviceInfo> JK_LiveSetViewController::speakerDeviceArray() const {
    return m_form ? m_form->devices(rtc::Speaker) : QList<rtc::DeviceInfo>();
}

QList<rtc::DeviceInfo> JK_LiveSetViewController::MicDeviceArray() const {
    return m_form ? m_form->devices(rtc::Microphone) : QList<rtc::DeviceInfo>();
}

// buildView() must come first because it creates m_form. The stored choices follow the listing, so
// the popups have been filled by then.
void JK_LiveSetViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    buildView();
    m_form->listDevices(rtc::Camera);
    m_form->listDevices(rtc::Speaker);
    m_form->listDevices(rtc::Microphone);
    setUpUI();
}

// The sections stand 10 apart: 10 + 88 = 98, next at 108; 108 + 84 = 192, next at 202. The last
// one ends at 320, above the done button at 338.
void JK_LiveSetViewController::buildView() {
    QWidget* root = view();
    m_cameraBackView =
        section(root, QStringLiteral("摄像头"), 10, 88, &m_cameraPopUBtn, QStringLiteral("选择摄像头"));
    m_isMirrorSelectBtn = DeviceCheckStyle::toggle(m_cameraBackView, QStringLiteral("镜像画面"));
    m_isMirrorSelectBtn->setGeometry(12, 50, 120, 28);
    connect(m_isMirrorSelectBtn, &QPushButton::clicked, this, &JK_LiveSetViewController::setMirror);

    m_loudspeakerBackview = section(root, QStringLiteral("扬声器"), 108, 84, &m_loudspeakerPopUpBtn,
                                    QStringLiteral("选择扬声器"));
    m_loudSpeakerVolumeSlider =
        volumeRow(m_loudspeakerBackview, QStringLiteral("扬声器音量"), &m_loudSpeakerVolumeLabel);

    m_micBackView =
        section(root, QStringLiteral("麦克风"), 202, 118, &m_micPopUpBtn, QStringLiteral("选择麦克风"));
    m_micVolumeSlider = volumeRow(m_micBackView, QStringLiteral("麦克风音量"), &m_micVolumeLabel);
    QLabel* level =
        WidgetFactory::label(m_micBackView, QStringLiteral("输入检测"), 13, QStringLiteral("#666666"));
    level->setGeometry(16, 84, 60, 24);
    m_micWaveView = new QWidget(m_micBackView);
    m_micWaveView->setObjectName(QStringLiteral("micWaveView"));
    m_micWaveView->setGeometry(80, 88, 220, 15);
    m_meter = new DeviceLevelMeter({9, 4, 15, 1}, m_micWaveView);

    m_doneBtn =
        DeviceCheckStyle::filledButton(root, QStringLiteral("完成"), QStringLiteral("#4DC975"), 10, 15);
    m_doneBtn->setGeometry(140, 338, 160, 38);
    connect(m_doneBtn, &QPushButton::clicked, this, &JK_LiveSetViewController::enterClick);

    DeviceChoiceForm::Controls controls;
    controls.cameraPopup = m_cameraPopUBtn; // no picture: no camera test runs during a class
    controls.speakerPopup = m_loudspeakerPopUpBtn;
    controls.speakerSlider = m_loudSpeakerVolumeSlider;
    controls.speakerLabel = m_loudSpeakerVolumeLabel;
    controls.micPopup = m_micPopUpBtn;
    controls.micSlider = m_micVolumeSlider;
    controls.micLabel = m_micVolumeLabel;
    controls.meter = m_meter;
    // Created last, once every widget in the controls is there. The page is its parent, so no
    // delete is needed.
    m_form = new DeviceChoiceForm(controls, this);
}

// The stored mirror value is only drawn on the button here; the engine is not told until
// setMirror() runs.
void JK_LiveSetViewController::setUpUI() {
    m_isMirror = Singleton::defaultSingleton()->isMirror();
    DeviceCheckStyle::showToggle(m_isMirrorSelectBtn, m_isMirror);
    m_form->showVolumes();
    m_form->chooseStored(rtc::Camera);
    m_form->chooseStored(rtc::Microphone);
    m_form->chooseStored(rtc::Speaker);
}

void JK_LiveSetViewController::cameraPopBtnSelect(int index) {
    view();
    m_form->choose(rtc::Camera, index);
}

void JK_LiveSetViewController::speakerPopBtnSelect(int index) {
    view();
    m_form->choose(rtc::Speaker, index);
}

void JK_LiveSetViewController::micPopBtnSelect(int index) {
    view();
    m_form->choose(rtc::Microphone, index);
}

void JK_LiveSetViewController::sliderAction() {
    view();
    m_form->volumeMoved(rtc::Speaker);
}

void JK_LiveSetViewController::micVolumeSilder() {
    view();
    m_form->volumeMoved(rtc::Microphone);
}

// view() comes first because loading reads the stored value into m_isMirror, and the flip must
// start from that: stored true becomes false. The new value is drawn and stored even when there is
// no manager or live engine to apply it to, so the next loading of the page shows it.
void JK_LiveSetViewController::setMirror() {
    view();
    m_isMirror = !m_isMirror;
    DeviceCheckStyle::showToggle(m_isMirrorSelectBtn, m_isMirror);
    if (m_form->manager()) {
        if (RtcEngine* engine = m_form->handle().liveEngine()) {
            // Two separate settings: the first is for the picture sent to the others, the second
            // for the student's own view. Both follow m_isMirror, so true gives a mirrored
            // outgoing picture and MirrorOn.
            engine->setOutgoingVideoMirrored(m_isMirror);
            engine->setOwnVideoMirrorType(m_isMirror ? rtc::MirrorOn : rtc::MirrorOff);
        }
    }
    Singleton::defaultSingleton()->setIsMirror(m_isMirror);
}

// The tests stop before the manager they run on is let go. A page that has not loaded has no form,
// and nothing happens.
void JK_LiveSetViewController::stopTests() {
    if (m_form) {
        m_form->stopTests();
        m_form->handle().drop(); // taken again when the window is shown again
    }
}

// Does nothing before the first loading, because viewDidLoad() then does the listing itself.
void JK_LiveSetViewController::resumeTests() {
    if (m_form) {
        m_form->refresh();
    }
}

void JK_LiveSetViewController::enterClick() {
    view();
    m_form->stopTests(); // microphone, loudspeaker; the meter turns grey
    m_form->handle().drop();
    if (m_completeClick) {
        // The callback runs from a local copy, so it may replace the stored one or destroy this
        // page while running. No member is used after the call, and that must stay so.
        const std::function<void()> completeClick = m_completeClick;
        completeClick();
    }
}
