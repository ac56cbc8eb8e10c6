#pragma once

#include "core/BaseWindow.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>

class JK_LoginViewController;
class QThread;
class QuitFarewell;

// Start-up: the main window with the sign-in view, the window notifications ("changeWindow1" at
// once and "changeWindow" 10 ms after any window is resized, "changeWindow" when one enters full
// screen), the main window's close button quitting, and the thread that posts "refreshMyschedule"
// every 600 s. The main window can be dragged by its background. Qt's own dialogs speak Chinese.
// Quitting lets a running class say goodbye first.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    QWidget* window() const { return m_window; }
    JK_LoginViewController* loginVC() const { return m_loginVC; }

    // Also removes the chat's and the board's picture files that an earlier run left behind.
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // Quits the application, goodbyes first: every running class leaves its room, stops its camera
    // and microphone, leaves its groups, logs out of its messaging and uploads its logs while all it
    // uses is still there; the application exits (status 0) once they are over, or kFarewellMs after
    // the request. The main window's close, the termination signals (SIGTERM, SIGHUP, SIGINT) and the
    // desktop's quit (a desktop log-out, QCoreApplication::quit) all come here; a second request
    // while the goodbyes run changes nothing.
    void terminate();
    // The event loop is over. When the application ended without terminate() (an exit of its own),
    // a running class still says its goodbyes here, waited for at most kFarewellMs.
    void applicationWillTerminate();
    static constexpr int kFarewellMs = 5000;

    // Quits the application.
    void close();
    // Starts the refresh thread, once per delegate.
    void refreshMySchedule();
    void refresh();
    void windowDidResize(QWidget* window);
    void willEnterFull(QWidget* window);
    void windowWillClose(QWidget*) {}

    static constexpr int kRefreshIntervalMs = 600 * 1000;
    // The refresh period; only tests change it, before the launch finishes.
    void setRefreshIntervalMs(int ms) { m_refreshIntervalMs = ms; }

    static constexpr QSize kMainWindowSize{1000, 640};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Posts the quit notification with a new farewell; false when one was posted before.
    bool startFarewell();
    static void postRefreshAndWait();
    static void removeLeftoverFiles();
    // An upload copy older than this was left by a quit (s).
    static constexpr qint64 kLeftoverUploadAgeSeconds = 24 * 3600;

    BaseWindow* m_window = nullptr;
    JK_LoginViewController* m_loginVC = nullptr;
    QThread* m_refreshThread = nullptr;
    int m_refreshIntervalMs = kRefreshIntervalMs;
    QPointer<QuitFarewell> m_farewell;
    QElapsedTimer m_farewellClock;
};
