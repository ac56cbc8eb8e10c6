/*
 * Drives a four-step device check in one window, where each test page's answer is stored as a
 * status and moves the wizard to the next tab. setupUI builds the bar, the tabs and the pages and
 * gives each page a callback: test pages report to answered, the result page to verdict.
 * topTabBtnClick does the switching: it hides and stops the other pages before it shows the wanted
 * one. A tab's tag, its place in m_topBtnArray and its page's place in m_controllersArray are the
 * same number, so the three must stay in step. The event filter handles closing, where devices are
 * released and the home window returns, and resizing, which lays everything out again.
 */
#include "devicecheck/JK_SubDeviceTestWindowController.h"

#include "core/BaseView.h"
#include "core/FramelessWindow.h"
#include "core/NSColor.h"
#include "devicecheck/DeviceWindowBar.h"
#include "devicecheck/JK_CameraTestViewController.h"
#include "devicecheck/JK_DeviceTestResultViewController.h"
#include "devicecheck/JK_LoudspeakerTestViewController.h"
#include "devicecheck/JK_MicTestViewController.h"
#include "home/JK_HomeWindowController.h"
#include "platform/WidgetStyle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

namespace {
constexpr int kTabWidth = 130;
constexpr int kTabGap = 30;
constexpr int kTabTop = 64;
constexpr int kTabHeight = 40;
constexpr int kLineWidth = 64;
// The same strings answered() makes from its key with QString::number, so an answer overwrites its
// default. The result tab has no status.
const char* const kStatusKeys[3] = {"0", "1", "2"};
} // namespace

JK_SubDeviceTestWindowController::JK_SubDeviceTestWindowController(QObject* parent)
    : BaseWindowController(parent) {
}

void JK_SubDeviceTestWindowController::setHomeWC(JK_HomeWindowController* homeWC) {
    // setupUI passes the pointer to the result page once, so a later call would change only this
    // controller's own copy.
    m_homeWC = homeWC;
}

JK_HomeWindowController* JK_SubDeviceTestWindowController::homeWC() const {
    return m_homeWC;
}

// setupUI makes the pages without a parent and they are owned here. If the window never loaded the
// pointers are null and the deletes do nothing.
JK_SubDeviceTestWindowController::~JK_SubDeviceTestWindowController() {
    // The pages go with their views in the window; their tests stop as they go.
    delete m_cameraVC;
    delete m_loudspeakerVC;
    delete m_micTestVC;
    delete m_resultVC;
}

void JK_SubDeviceTestWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    setupUI();
}

QVariantMap JK_SubDeviceTestWindowController::statusDic() {
    // Filled on first use. The map is returned by value, so a caller's changes do not reach
    // m_statusDic.
    if (m_statusDic.isEmpty()) {
        for (const char* key : kStatusKeys) {
            m_statusDic.insert(QString::fromLatin1(key), QStringLiteral("0"));
        }
    }
    return m_statusDic;
}

QRect JK_SubDeviceTestWindowController::pageFrame() const {
    // window() is not const, hence the cast; it is asked only once the window is loaded, and the
    // default size serves before that. At 800 by 600 the frame is x 0, y 125, 800 wide and 475
    // high.
    const QSize size = isWindowLoaded()
                           ? const_cast<JK_SubDeviceTestWindowController*>(this)->window()->size()
                           : defaultWindowSize();
    return QRect(0, kTopBand, size.width(), size.height() - kTopBand);
}

void JK_SubDeviceTestWindowController::setupUI() {
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("设备检测"));
    // The bar below is the window's title bar.
    FramelessWindow::install(w, defaultWindowSize());
    m_bar = new DeviceWindowBar(QStringLiteral("设备检测"), w);
    connect(m_bar->closeButton(), &QPushButton::clicked, this,
            &JK_SubDeviceTestWindowController::closeWIndow);
    connect(m_bar->zoomButton(), &QPushButton::clicked, this,
            &JK_SubDeviceTestWindowController::maxSizeWindow);
    connect(m_bar->minimiseButton(), &QPushButton::clicked, this,
            &JK_SubDeviceTestWindowController::minisizeWindow);

    const QString titles[4] = {QStringLiteral("摄像头"), QStringLiteral("扬声器"), QStringLiteral("麦克风"),
                               QStringLiteral("检测结果")};
    for (int i = 0; i < 4; ++i) {
        // The tabs mark the step the wizard is at; the answers move it on.
        auto* tab = new QPushButton(QStringLiteral("%1  %2").arg(i + 1).arg(titles[i]), w);
        // topTabBtnClick reads this number back to find the page and the tab to mark.
        tab->setProperty("tag", i);
        tab->setFlat(true);
        tab->setAccessibleName(titles[i]);
        tab->setAttribute(Qt::WA_TransparentForMouseEvents);
        tab->setFocusPolicy(Qt::NoFocus);
        WidgetStyle::set(tab, QStringLiteral("border"), QStringLiteral("none"));
        WidgetStyle::set(tab, QStringLiteral("background"), QStringLiteral("transparent"));
        WidgetStyle::set(tab, QStringLiteral("font-size"), QStringLiteral("16px"));
        m_topBtnArray.append(tab);
        auto* line = new BaseView(w);
        line->setColor(Qt::white);
        m_lineViewArray.append(line);
    }
    m_lineViewArray.constFirst()->setColor(NSColor::colorWithHexString(QStringLiteral("#4DC975")));

    QPointer<JK_SubDeviceTestWindowController> self(this);
    // Makes one callback for each test page. The key is both the page's tab index and its status
    // key, and self guards against an answer that comes after the controller has gone.
    auto answerFor = [self](int key) {
        return [self, key](qint64 status) {
            if (self) {
                self->answered(key, int(status));
            }
        };
    };
    m_cameraVC = new JK_CameraTestViewController;
    m_cameraVC->setClickAction(answerFor(0));
    m_loudspeakerVC = new JK_LoudspeakerTestViewController;
    m_loudspeakerVC->setClickAction(answerFor(1));
    m_micTestVC = new JK_MicTestViewController;
    m_micTestVC->setClickAction(answerFor(2));
    m_resultVC = new JK_DeviceTestResultViewController;
    m_resultVC->setHomeWC(m_homeWC);
    // The result page starts with all three statuses at "0", so it has a full map before any
    // answer.
    m_resultVC->setStatusDic(statusDic());
    m_resultVC->setClickAction([self](qint64 passed) {
        if (self) {
            self->verdict(passed);
        }
    });
    // The order must match the tab tags: entry i is the page shown for tab i.
    m_controllersArray = {m_cameraVC, m_loudspeakerVC, m_micTestVC, m_resultVC};
    for (BaseViewController* page : std::as_const(m_controllersArray)) {
        QWidget* pageView = page->view();
        // The parent is set before setVisible(), because a widget without a parent would open as a
        // window of its own.
        pageView->setParent(w);
        pageView->setGeometry(pageFrame());
        pageView->setVisible(page == m_cameraVC);
    }
    // Needs the tabs and the pages in their lists already; it marks the first tab, lifts the stop
    // on the camera page and shows it.
    topTabBtnClick(topBtn1());
    // The bar, the tabs and their lines have had no geometry from this class until now.
    layoutWindow();
}

void JK_SubDeviceTestWindowController::layoutWindow() {
    QWidget* w = window();
    m_bar->setGeometry(0, 0, w->width(), DeviceWindowBar::kHeight);
    // 4 * 130 + 3 * 30 = 610. In a window 800 wide the first tab starts at (800 - 610) / 2 = 95,
    // the others at 255, 415 and 575, and the last ends at 705.
    const int total = 4 * kTabWidth + 3 * kTabGap;
    int x = (w->width() - total) / 2;
    for (int i = 0; i < m_topBtnArray.size(); ++i) {
        m_topBtnArray.at(i)->setGeometry(x, kTabTop, kTabWidth, kTabHeight);
        // The line is centred under its tab, (130 - 64) / 2 = 33 in from the left, at y 64 + 40 +
        // 4 = 108. It ends at 111, above the pages, which begin at 125.
        m_lineViewArray.at(i)->setGeometry(x + (kTabWidth - kLineWidth) / 2, kTabTop + kTabHeight + 4,
                                           kLineWidth, 3);
        x += kTabWidth + kTabGap;
    }
    for (BaseViewController* page : std::as_const(m_controllersArray)) {
        page->view()->setGeometry(pageFrame());
    }
}

void JK_SubDeviceTestWindowController::topTabBtnClick(QPushButton* sender) {
    // Null comes from a lookup outside the tab list, as QList::value() gives a null pointer there;
    // the current tab then stays.
    if (!sender) {
        return;
    }
    const int tag = sender->property("tag").toInt();
    m_currentTab = tag;
    const QColor green = NSColor::colorWithHexString(QStringLiteral("#4DC975"));
    for (int i = 0; i < m_topBtnArray.size(); ++i) {
        QPushButton* tab = m_topBtnArray.at(i);
        const bool current = tab->property("tag").toInt() == tag;
        WidgetStyle::set(tab, QStringLiteral("color"),
                         current ? QStringLiteral("#4DC975") : QStringLiteral("#383838"));
        m_lineViewArray.at(i)->setColor(current ? green : QColor(Qt::white));
    }
    // Hidden pages stop first, so that the page shown starts its test with its kind's devices free.
    for (int i = 0; i < m_controllersArray.size(); ++i) {
        if (i != tag) {
            // Hiding is more than looks: the microphone page restarts its check after a device
            // change only while it is visible, so a hidden one stays stopped.
            m_controllersArray.at(i)->view()->hide();
            m_controllersArray.at(i)->setStopTest(true);
        }
    }
    if (BaseViewController* page = m_controllersArray.value(tag)) {
        // The stop is lifted before the page is shown, since appearing is what starts a test.
        page->setStopTest(false);
        page->view()->show(); // a test page starts its test as it appears
    }
}

void JK_SubDeviceTestWindowController::answered(int key, int status) {
    QPushButton* next = m_topBtnArray.value(key + 1);
    // The wizard moves on before the status is stored. After the microphone's answer (key 2) the
    // result page is therefore already on show when it gets the last status below.
    topTabBtnClick(next);
    // Called to fill in the defaults. Inserting into an empty map would leave it with one key, and
    // statusDic() would then never add the other two.
    statusDic();
    // Stored as text like the defaults: a loudspeaker answer of 3 becomes "1" -> "3". Answering
    // again in a later round replaces the value.
    m_statusDic.insert(QString::number(key), QString::number(status));
    m_resultVC->setStatusDic(m_statusDic);
}

void JK_SubDeviceTestWindowController::verdict(qint64 passed) {
    if (passed == 1) {
        close(); // the window's closing brings the home window back
    } else {
        // Earlier statuses are kept on a restart, and each one stands until its page is answered
        // again.
        topTabBtnClick(topBtn1());
    }
}

void JK_SubDeviceTestWindowController::stopTests() {
    // The casts give the list a single element type, which the braces need. The result page has no
    // test and is left out; the pointers are null until setupUI has run.
    for (BaseViewController* page :
         {static_cast<BaseViewController*>(m_cameraVC), static_cast<BaseViewController*>(m_loudspeakerVC),
          static_cast<BaseViewController*>(m_micTestVC)}) {
        if (page) {
            page->setStopTest(true);
        }
    }
}

void JK_SubDeviceTestWindowController::closeWIndow() {
    stopTests();
    // The Close event that follows reaches eventFilter, where the devices are released and the
    // home window is shown.
    close();
}

void JK_SubDeviceTestWindowController::maxSizeWindow() {
    QWidget* w = window();
    // Either change of size arrives as a Resize event, which makes eventFilter call layoutWindow.
    w->isMaximized() ? w->showNormal() : w->showMaximized();
}

void JK_SubDeviceTestWindowController::minisizeWindow() {
    window()->showMinimized();
}

bool JK_SubDeviceTestWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (isWindowLoaded() && watched == window()) {
        // While the application object is being destroyed this branch is skipped, so the home
        // window is not brought up during exit.
        if (event->type() == QEvent::Close && !QCoreApplication::closingDown()) {
            // Every way of closing: the close control, the verdict, the exit button, the window manager.
            // The wizard is not shown again (the next begin makes a new one): its pages let the
            // devices go.
            for (DeviceTestPage* page :
                 {static_cast<DeviceTestPage*>(m_cameraVC), static_cast<DeviceTestPage*>(m_loudspeakerVC),
                  static_cast<DeviceTestPage*>(m_micTestVC)}) {
                if (page) {
                    page->releaseDevices();
                }
            }
            // m_homeWC is a QPointer and reads as null if the home window has been deleted or was
            // never set.
            if (m_homeWC) {
                m_homeWC->showWindow();
            }
        } else if (event->type() == QEvent::Resize && m_bar) {
            // A resize before setupUI has made the bar is passed over, as layoutWindow uses m_bar
            // without testing it.
            layoutWindow();
        }
    }
    // Nothing is swallowed here: the event goes on to the base, so the work above is done in
    // addition to the normal closing or resizing.
    return BaseWindowController::eventFilter(watched, event);
}
