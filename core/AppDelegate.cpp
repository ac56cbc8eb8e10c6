#include "core/AppDelegate.h"

#include "chat/JK_ChatPictureFile.h"
#include "cloud/objectstore/ObjectStoreClient.h"
#include "core/BaseWindow.h"
#include "core/QuitFarewell.h"
#include "core/WindowBackgroundDrag.h"
#include "core/WindowKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/QtTranslations.h"
#include "signin/JK_LoginViewController.h"
#include "whiteboard/JK_BoardPictures.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <cstdio>

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {
}

void AppDelegate::removeLeftoverFiles() {
    // Picture files and the copies made for uploads are removed when their send or upload ends; a
    // quit in between leaves them.
    for (const QString& folder : {JK_ChatPictureFile::folder(), JK_BoardPictures::cacheFolder()}) {
        if (folder.isEmpty()) {
            continue;
        }
        QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            dir.remove(name);
        }
    }
    // The upload copies' folder is the user's, shared by every client the user runs (one per
    // settings file): a copy another client is sending now is not a leftover. Only copies older than
    // any upload goes.
    if (const QString folder = ObjectStoreClient::uploadsFolder(); !folder.isEmpty()) {
        const QDateTime before = QDateTime::currentDateTime().addSecs(-kLeftoverUploadAgeSeconds);
        QDir dir(folder);
        for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (file.lastModified() < before) {
                dir.remove(file.fileName());
            }
        }
    }
}

AppDelegate::~AppDelegate() {
    if (m_refreshThread) {
        // A tick waiting for the GUI thread gives up when asked to: the GUI thread is here now and
        // will not run its job, so waiting for the thread cannot hang.
        m_refreshThread->requestInterruption();
        m_refreshThread->quit();
        m_refreshThread->wait();
        delete m_refreshThread;
    }
    qApp->removeEventFilter(this);
    delete m_window;
}

void AppDelegate::applicationWillFinishLaunching() {
    QtTranslations::install(qApp);
    removeLeftoverFiles();
    m_window = new BaseWindow;
    m_window->setObjectName(QStringLiteral("mainWindow"));
    m_window->setWindowTitle(QStringLiteral("Dolmesk"));
    m_window->resize(kMainWindowSize);
    m_window->setAutoFillBackground(true);
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_window->setPalette(palette);

    m_loginVC = new JK_LoginViewController(this);
    QWidget* loginView = m_loginVC->view();
    loginView->setParent(m_window);
    loginView->setGeometry(m_window->rect());

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        m_window->move(available.center() - QPoint(m_window->width() / 2, m_window->height() / 2));
    }
    // Movable by its background and answering Return on a focused button, like every other window
    // of the program.
    WindowBackgroundDrag::install(m_window);
    WindowKeys::install(m_window);
}

void AppDelegate::applicationDidFinishLaunching() {
    qApp->installEventFilter(this);
    refreshMySchedule();
}

bool AppDelegate::startFarewell() {
    if (m_farewell) {
        return false;
    }
    m_farewell = new QuitFarewell(this);
    m_farewellClock.start();
    NotificationCenter::defaultCenter()->postNotificationName(QuitFarewell::kQuitNotification, m_farewell);
    return true;
}

void AppDelegate::terminate() {
    if (!startFarewell()) {
        return; // the goodbyes are under way, or over
    }
    m_farewell->whenOver(kFarewellMs, [this] {
        qInfo().noquote() << QStringLiteral("quit: goodbyes over after %1 ms%2")
                                 .arg(m_farewellClock.elapsed())
                                 .arg(m_farewell->pending() ? QStringLiteral(" (some did not finish)")
                                                            : QString());
        QCoreApplication::exit(0);
    });
}

void AppDelegate::applicationWillTerminate() {
    // Ended by an exit of its own, or before the goodbyes were over: they run (on) now, with the
    // event loop run for them, within what is left of the bound.
    if (startFarewell() || m_farewell->pending() > 0) {
        m_farewell->wait(int(qMax<qint64>(0, kFarewellMs - m_farewellClock.elapsed())));
    }
}

void AppDelegate::close() {
    terminate();
}

void AppDelegate::refreshMySchedule() {
    if (m_refreshThread) {
        return;
    }
    m_refreshThread = new QThread;
    m_refreshThread->setObjectName(QStringLiteral("refreshMyschedule"));
    auto* timer = new QTimer;
    timer->setInterval(m_refreshIntervalMs);
    timer->moveToThread(m_refreshThread);
    connect(m_refreshThread, &QThread::started, timer, qOverload<>(&QTimer::start));
    connect(m_refreshThread, &QThread::finished, timer, &QObject::deleteLater);
    // The tick runs on the refresh thread and waits there until the GUI thread has posted.
    connect(timer, &QTimer::timeout, timer, [] { postRefreshAndWait(); });
    m_refreshThread->start();
}

void AppDelegate::refresh() {
    NotificationCenter::defaultCenter()->postNotificationNameAndWait(QStringLiteral("refreshMyschedule"));
}

void AppDelegate::postRefreshAndWait() {
    // The GUI thread posts; this thread waits for it, but only until it is asked to stop (at
    // shutdown the GUI thread is waiting for this one and would never run the job).
    auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        NotificationCenter::defaultCenter(),
        [done] {
            NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("refreshMyschedule"));
            done->release();
        },
        Qt::QueuedConnection);
    while (!done->tryAcquire(1, 50)) {
        if (QThread::currentThread()->isInterruptionRequested()) {
            return;
        }
    }
}

void AppDelegate::windowDidResize(QWidget*) {
    const QVariantMap info{{QStringLiteral("a"), QStringLiteral("123")}};
    NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("changeWindow1"), nullptr, info);
    QTimer::singleShot(10, this, [info] {
        NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("changeWindow"), nullptr,
                                                                  info);
    });
}

void AppDelegate::willEnterFull(QWidget*) {
    if (m_window) {
        std::printf("%.2f===%.2f\n", double(m_window->frameGeometry().width()),
                    double(m_window->frameGeometry().height()));
        std::fflush(stdout);
    }
    NotificationCenter::defaultCenter()->postNotificationName(
        QStringLiteral("changeWindow"), nullptr, QVariantMap{{QStringLiteral("a"), QStringLiteral("666")}});
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::Quit) {
        // The desktop's quit (a log-out through the session manager, QCoreApplication::quit): the
        // goodbyes first, and no window is asked to close.
        terminate();
        return true;
    }
    if (watched == m_window && event->type() == QEvent::Close) {
        // The main window's close button quits the application.
        QTimer::singleShot(0, this, &AppDelegate::close);
        return false;
    }
    if (!watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || widget->windowType() == Qt::ToolTip || widget->windowType() == Qt::Popup) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Resize:
        windowDidResize(widget);
        break;
    case QEvent::WindowStateChange: {
        auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if (widget->isFullScreen() && !(change->oldState() & Qt::WindowFullScreen)) {
            willEnterFull(widget);
        }
        break;
    }
    case QEvent::Close:
        windowWillClose(widget);
        break;
    default:
        break;
    }
    return false;
}
