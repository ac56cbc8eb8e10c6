/*
 * Runs the engine's camera check in a view inside the page's panel and reports what the user saw.
 * Showing the page leads to setAVDevice(), which lists the cameras and passes one to useCamera(),
 * the single place where a check is started; the popup and device changes end there too.
 * m_selectCameraId remembers the camera across listings, and m_testRunning pairs each stop with an
 * earlier start.
 */
#include "devicecheck/JK_CameraTestViewController.h"

#include "cloud/rtc/RtcEngine.h"
#include "core/WidgetFactory.h"
#include "devicecheck/DeviceCheckStyle.h"
#include "devicecheck/DevicePopup.h"
#include "platform/WidgetStyle.h"

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QPushButton>

JK_CameraTestViewController::JK_CameraTestViewController(QObject* parent)
    : DeviceTestPage(rtc::Camera,
                     {QStringLiteral("摄像头"), QStringLiteral("没有检测到摄像头"),
                      QStringLiteral("能看到摄像头画面吗？"), QStringLiteral("看不到"),
                      QStringLiteral("可以看到")},
                     false, parent) {
}

JK_CameraTestViewController::~JK_CameraTestViewController() {
    // The base class's manager handle still exists at this point, so a running check can be ended
    // through it.
    stopCameraTest();
}

void JK_CameraTestViewController::buildContent(QWidget* panel) {
    m_mirrorStyleBtn = DeviceCheckStyle::toggle(panel, QStringLiteral("镜像"));
    m_mirrorStyleBtn->setGeometry(460, 20, 110, 32);
    connect(m_mirrorStyleBtn, &QPushButton::clicked, this, &JK_CameraTestViewController::mirrorStyle);

    m_captureView = new QWidget(panel);
    m_captureView->setObjectName(QStringLiteral("captureView"));
    m_captureView->setAccessibleName(QStringLiteral("摄像头画面"));
    // Centred in the 600 wide panel (60 + 480 + 60) and placed right below the popup row; 480 ×
    // 270 is a 16:9 picture.
    m_captureView->setGeometry(60, 62, 480, 270);
    WidgetStyle::set(m_captureView, QStringLiteral("background-color"), QStringLiteral("#F5F6F7"));
    m_emptyImageV = new QLabel(m_captureView);
    m_emptyImageV->setPixmap(DeviceCheckStyle::picture(QStringLiteral("无摄像头"), 80));
    m_emptyImageV->setAlignment(Qt::AlignCenter);
    m_emptyImageV->setGeometry(0, 70, 480, 90);
    m_emptyLabel =
        WidgetFactory::label(m_captureView, QStringLiteral("没有检测到摄像头，请检查摄像头是否连接好"), 14,
                             QStringLiteral("#999999"), Qt::AlignCenter);
    m_emptyLabel->setGeometry(0, 166, 480, 24);
    // Both stay hidden until a listing finds no camera.
    m_emptyImageV->hide();
    m_emptyLabel->hide();

    connect(devicePopup(), &DevicePopup::chosen, this, &JK_CameraTestViewController::popBtnSelect);
    connect(negativeButton(), &QPushButton::clicked, this, &JK_CameraTestViewController::cantSeeClick);
    connect(positiveButton(), &QPushButton::clicked, this, &JK_CameraTestViewController::canSeeClick);
}

QList<rtc::DeviceInfo> JK_CameraTestViewController::cameraArray() const {
    return devicePopup() ? devicePopup()->devices() : QList<rtc::DeviceInfo>();
}

void JK_CameraTestViewController::setAVDevice() {
    listDevices();
    const bool any = !devicePopup()->isEmpty();
    m_emptyImageV->setVisible(!any);
    m_emptyLabel->setVisible(!any);
    if (!any) {
        stopCameraTest();
        return;
    }
    // The camera chosen before while it is still there, else the first one.
    const int kept = devicePopup()->indexOf(m_selectCameraId);
    // The list is not empty here. If the remembered camera is now entry 2, entry 2 runs again; if
    // it is gone, kept is -1 and entry 0 runs.
    useCamera(devicePopup()->at(kept >= 0 ? kept : 0).id);
}

void JK_CameraTestViewController::devicesChanged() {
    if (!view()->isVisible()) {
        return; // listed afresh when the page is shown
    }
    // Read before listDevices() replaces the list: it tells whether the running camera was listed
    // until now. The check after the listing tells whether it still is. When both hold, as when a
    // second camera is plugged in, the picture goes on without a restart.
    const bool running = m_testRunning && devicePopup()->indexOf(m_selectCameraId) >= 0;
    listDevices();
    const bool any = !devicePopup()->isEmpty();
    m_emptyImageV->setVisible(!any);
    m_emptyLabel->setVisible(!any);
    if (!any) {
        stopCameraTest();
    } else if (!running || devicePopup()->indexOf(m_selectCameraId) < 0) {
        setAVDevice();
    }
}

void JK_CameraTestViewController::popBtnSelect(int index) {
    if (index < 0 || index >= devicePopup()->size()) {
        return;
    }
    const rtc::DeviceInfo camera = devicePopup()->at(index);
    qDebug().noquote() << QStringLiteral("camera chosen: %1").arg(camera.name);
    // Keeps the popup in step when this method is called directly and not through the popup's
    // signal.
    devicePopup()->select(index);
    useCamera(camera.id);
}

void JK_CameraTestViewController::useCamera(const QString& id) {
    RtcDeviceManager* devices = manager();
    // Without a manager nothing changes: the remembered camera and the running flag keep their
    // values.
    if (!devices) {
        return;
    }
    m_selectCameraId = id;
    // The camera is made current and the mirror type set before the check starts drawing into the
    // capture view.
    devices->makeDeviceCurrent(rtc::Camera, id);
    if (RtcEngine* engine = managerHandle().liveEngine()) {
        // The picture shown follows the mirror toggle.
        engine->setOwnVideoMirrorType(m_isMirrorStyle ? rtc::MirrorOn : rtc::MirrorOff);
    }
    devices->startCameraCheck(m_captureView);
    m_testRunning = true;
}

void JK_CameraTestViewController::stopCameraTest() {
    if (!m_testRunning) {
        return;
    }
    m_testRunning = false;
    // Uses the manager only if it is still held, so that stopping does not take it anew. The flag
    // is already cleared, which makes a second call do nothing.
    if (RtcDeviceManager* devices = heldManager()) {
        devices->stopCameraCheck();
    }
}

void JK_CameraTestViewController::mirrorStyle() {
    m_isMirrorStyle = !m_isMirrorStyle;
    DeviceCheckStyle::showToggle(m_mirrorStyleBtn, m_isMirrorStyle);
    // Without a live engine only the flag and the toggle change; useCamera() reads the flag later,
    // so the setting also carries over to the next camera.
    if (RtcEngine* engine = managerHandle().liveEngine()) {
        engine->setOwnVideoMirrorType(m_isMirrorStyle ? rtc::MirrorOn : rtc::MirrorOff);
    }
    if (m_isMirrorStyle && !m_selectCameraId.isEmpty()) {
        useCamera(m_selectCameraId);
    }
}

void JK_CameraTestViewController::canSeeClick() {
    answer(1);
}

void JK_CameraTestViewController::cantSeeClick() {
    answer(negativeStatus());
}

void JK_CameraTestViewController::setStopTest(bool stop) {
    DeviceTestPage::setStopTest(stop);
    // Passing false does not start the picture again; that happens when the page is next shown.
    if (stop) {
        stopCameraTest();
    }
}
