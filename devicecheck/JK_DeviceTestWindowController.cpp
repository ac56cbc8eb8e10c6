/*
 * Builds the fixed-size start window of the device test and passes control between it, the home
 * window and the wizard. The begin button replaces any earlier wizard with a new one, gives it the
 * home window and hides this window. Each close control ends in close(), and the event filter
 * turns the resulting Close event into showing the home window. Both other windows are held
 * through QPointer, so one destroyed elsewhere reads as null.
 */
#include "devicecheck/JK_DeviceTestWindowController.h"

#include "core/FramelessWindow.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/WidgetFactory.h"
#include "devicecheck/DeviceCheckStyle.h"
#include "devicecheck/DeviceWindowBar.h"
#include "devicecheck/JK_SubDeviceTestWindowController.h"
#include "home/JK_HomeWindowController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

JK_DeviceTestWindowController::JK_DeviceTestWindowController(QObject* parent) : BaseWindowController(parent) {
}

void JK_DeviceTestWindowController::setHomeWC(JK_HomeWindowController* homeWC) {
    m_homeWC = homeWC;
}

JK_HomeWindowController* JK_DeviceTestWindowController::homeWC() const {
    return m_homeWC;
}

// Deletes the wizard while this object's own members still exist, rather than leaving it to the
// base destructors. A wizard already gone reads as null, and deleting null does nothing.
JK_DeviceTestWindowController::~JK_DeviceTestWindowController() {
    delete m_subTestWC.data();
}

JK_SubDeviceTestWindowController* JK_DeviceTestWindowController::subTestWC() const {
    return m_subTestWC;
}

void JK_DeviceTestWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    setupUI();
}

void JK_DeviceTestWindowController::setupUI() {
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("设备检测"));
    w->setFixedSize(defaultWindowSize());
    // The bar below is the window's title bar.
    FramelessWindow::install(w, defaultWindowSize(), false);
    const int width = defaultWindowSize().width();
    m_bar = new DeviceWindowBar(QStringLiteral("设备检测"), w);
    m_bar->setGeometry(0, 0, width, DeviceWindowBar::kHeight);
    m_bar->zoomButton()->setEnabled(false); // the start window keeps its size
    connect(m_bar->closeButton(), &QPushButton::clicked, this, &JK_DeviceTestWindowController::closeWIndow);
    connect(m_bar->minimiseButton(), &QPushButton::clicked, this,
            &JK_DeviceTestWindowController::minisizeWindow);

    // The three devices the test goes through.
    const QString kinds[3] = {QStringLiteral("摄像头"), QStringLiteral("扬声器"), QStringLiteral("麦克风")};
    const int step = 150;
    for (int i = 0; i < 3; ++i) {
        // Centres of the three columns: with width 600 and step 150 they are 150, 300 and 450. The
        // icon (88 wide) and the name (120 wide) are each shifted left by half their width to sit
        // on that centre.
        const int x = width / 2 - step + i * step;
        auto* icon = new QLabel(w);
        icon->setPixmap(DeviceCheckStyle::picture(kinds[i], 48));
        icon->setAlignment(Qt::AlignCenter);
        icon->setGeometry(x - 44, 96, 88, 88);
        // A radius of 44, half the 88-pixel side, makes the background a circle.
        icon->setStyleSheet(QStringLiteral("QLabel { background-color: #E8F8EE; border-radius: 44px; }"));
        QLabel* name = WidgetFactory::label(w, kinds[i], 15, QStringLiteral("#333333"), Qt::AlignCenter);
        name->setGeometry(x - 60, 194, 120, 24);
    }
    QLabel* text =
        WidgetFactory::label(w, QStringLiteral("上课前请检测摄像头、扬声器和麦克风是否正常，保证上课效果"),
                             14, QStringLiteral("#666666"), Qt::AlignCenter);
    text->setGeometry(0, 250, width, 24);

    m_beginTestBtn = new QPushButton(w);
    m_beginTestBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setTitleColor(m_beginTestBtn, Qt::white, NSColor::colorWithHexString(QStringLiteral("#4DC975")),
                            QStringLiteral("开始检测"), 25, 17);
    m_beginTestBtn->setAccessibleName(QStringLiteral("开始检测"));
    m_beginTestBtn->setGeometry(width / 2 - 100, 320, 200, 50);
    connect(m_beginTestBtn, &QPushButton::clicked, this, &JK_DeviceTestWindowController::beginTestClick);
}

void JK_DeviceTestWindowController::beginTestClick() {
    delete m_subTestWC.data(); // the previous run's wizard goes
    m_subTestWC = new JK_SubDeviceTestWindowController(this);
    // Handed over before the wizard is shown, so that it has the home window from its first moment
    // on screen.
    m_subTestWC->setHomeWC(m_homeWC);
    m_subTestWC->showWindow();
    orderOut(); // the home window stays hidden
}

void JK_DeviceTestWindowController::backClick() {
    close(); // the window's closing brings the home window back
}

void JK_DeviceTestWindowController::maxSizeWindow() {
    QWidget* w = window();
    w->isMaximized() ? w->showNormal() : w->showMaximized();
}

void JK_DeviceTestWindowController::minisizeWindow() {
    window()->showMinimized();
}

// Handles closing from the bar and from the system alike. isWindowLoaded() is tested before
// window(), so the filter does not ask for a window that has not loaded. While the application is
// shutting down the home window is not shown again. The event goes on to the base class in every
// case, so the closing itself is not held up.
bool JK_DeviceTestWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && isWindowLoaded() && watched == window() &&
        !QCoreApplication::closingDown() && m_homeWC) {
        m_homeWC->showWindow();
    }
    return BaseWindowController::eventFilter(watched, event);
}
