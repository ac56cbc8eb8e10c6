#pragma once

#include <QObject>
#include <QString>
#include <functional>

// The goodbyes the application waits for before it quits (a class leaving its room, logging out of
// its messaging and uploading its logs): each is held while it is under way and released when it is
// over. The wait is bounded, so a server that does not answer cannot hold the quit up.
class QuitFarewell : public QObject {
    Q_OBJECT
public:
    // Posted when the application quits, with the farewell as its object: whoever still has a
    // goodbye to say starts it and holds the farewell until it is over.
    static const QString kQuitNotification;

    explicit QuitFarewell(QObject* parent = nullptr);

    void hold();
    void release();
    int pending() const { return m_pending; }
    // Runs the event loop until nothing is held any more or `timeoutMs` passed; true when nothing is
    // held.
    bool wait(int timeoutMs);
    // Without blocking: `then` runs once, on the event loop, when nothing is held any more or
    // `timeoutMs` after this call, whichever comes first (at once when nothing is held).
    void whenOver(int timeoutMs, std::function<void()> then);

signals:
    void allReleased();

private:
    void over();

    int m_pending = 0;
    std::function<void()> m_then;
};
