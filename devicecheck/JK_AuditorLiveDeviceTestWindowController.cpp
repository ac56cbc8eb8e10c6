#include "devicecheck/JK_AuditorLiveDeviceTestWindowController.h"

#include "core/BaseView.h"
#include "core/WidgetFactory.h"
#include "devicecheck/DeviceCheckStyle.h"
#include "devicecheck/DeviceChoiceForm.h"

#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

JK_AuditorLiveDeviceTestWindowController::JK_AuditorLiveDeviceTestWindowController(QObject* parent)
    : BaseWindowController(parent) {
}

JK_AuditorLiveDeviceTestWindowController::~JK_AuditorLiveDeviceTestWindowController() = default;

RtcDeviceManager* JK_AuditorLiveDeviceTestWindowController::manager() const {
    return m_form ? m_form->handle().held() : nullptr;
}

QList<rtc::DeviceInfo> JK_AuditorLiveDeviceTestWindowController::speakerDeviceArray() const {
    return m_form ? m_form->devices(rtc::Speaker) : QList<rtc::DeviceInfo>();
}

bool JK_AuditorLiveDeviceTestWindowController::isStartSpeakerTest() const {
    return m_form && m_form->isStartSpeakerTest();
}

void JK_AuditorLiveDeviceTestWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    setUpUI();
    getSpeakerDevice();
    m_form->showVolumes();
    m_form->chooseStored(rtc::Speaker);
    // The window's own close button is the enter action (see eventFilter).
}

void JK_AuditorLiveDeviceTestWindowController::setUpUI() {
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("设备检测"));
    w->setFixedSize(defaultWindowSize());
    const int left = 30;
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
    m_playBtn = DeviceCheckStyle::filledButton(m_loudspeakerBackview, QStringLiteral("播放测试音"),
                                               QStringLiteral("#4DC975"), 14, 13);
    m_playBtn->setCheckable(true);
    m_playBtn->setIcon(QIcon(DeviceCheckStyle::picture(QStringLiteral("播放声音"), 16)));
    m_playBtn->setGeometry(20, 64, 110, 28);
    m_loudSpeakerVolumeSlider =
        DeviceCheckStyle::volumeSlider(m_loudspeakerBackview, QStringLiteral("扬声器音量"));
    m_loudSpeakerVolumeSlider->setGeometry(150, 66, width - 220, 24);
    m_loudSpeakerVolumeLabel = WidgetFactory::label(m_loudspeakerBackview, QString(), 14);
    m_loudSpeakerVolumeLabel->setAccessibleName(QStringLiteral("扬声器音量"));
    m_loudSpeakerVolumeLabel->setGeometry(width - 60, 66, 46, 24);

    m_enterBtn =
        DeviceCheckStyle::filledButton(w, QStringLiteral("进入教室"), QStringLiteral("#FF0000"), 10, 16);
    m_enterBtn->setGeometry(defaultWindowSize().width() / 2 - 100, 200, 200, 40);

    DeviceChoiceForm::Controls controls;
    controls.speakerPopup = m_loudspeakerPopUpBtn;
    controls.speakerSlider = m_loudSpeakerVolumeSlider;
    controls.speakerLabel = m_loudSpeakerVolumeLabel;
    m_form = new DeviceChoiceForm(controls, this);
    connect(m_form, &DeviceChoiceForm::speakerTestChanged, this,
            &JK_AuditorLiveDeviceTestWindowController::showSpeakerTest);
    connect(m_playBtn, &QPushButton::clicked, this, &JK_AuditorLiveDeviceTestWindowController::playSpeaker);
    connect(m_enterBtn, &QPushButton::clicked, this, &JK_AuditorLiveDeviceTestWindowController::enterClick);
}

void JK_AuditorLiveDeviceTestWindowController::getSpeakerDevice() {
    m_form->listDevices(rtc::Speaker);
}

void JK_AuditorLiveDeviceTestWindowController::speakerPopBtnSelect(int index) {
    window();
    m_form->choose(rtc::Speaker, index);
}

void JK_AuditorLiveDeviceTestWindowController::sliderAction() {
    window();
    m_form->volumeMoved(rtc::Speaker);
}

void JK_AuditorLiveDeviceTestWindowController::playSpeaker() {
    window();
    m_form->playSpeaker();
}

void JK_AuditorLiveDeviceTestWindowController::showSpeakerTest(bool playing) {
    if (!m_playBtn) {
        return;
    }
    m_playBtn->setChecked(playing);
    m_playBtn->setText(playing ? QStringLiteral("停止播放") : QStringLiteral("播放测试音"));
    m_playBtn->setAccessibleName(m_playBtn->text());
}

void JK_AuditorLiveDeviceTestWindowController::enterClick() {
    window();
    m_form->stopTests();
    QPointer<JK_AuditorLiveDeviceTestWindowController> self(this);
    if (!m_entered && m_enterClassBlock) {
        m_entered = true;
        const std::function<void()> block = m_enterClassBlock;
        block(); // it may release this controller
    }
    if (self && m_form) {
        m_form->handle().drop();
    }
}

bool JK_AuditorLiveDeviceTestWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && isWindowLoaded() && watched == window() && !m_entered) {
        if (event->spontaneous()) {
            // The title bar's close button (the window system's request) enters the class, as the
            // enter button does; the enter callback then closes the window.
            event->ignore();
            QPointer<JK_AuditorLiveDeviceTestWindowController> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self) {
                    self->enterClick();
                }
            });
            return true;
        }
        // Closed by its owner without entering (the class ended first): only the tests stop.
        m_form->stopTests();
        m_form->handle().drop();
    }
    return BaseWindowController::eventFilter(watched, event);
}
