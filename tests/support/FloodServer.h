#pragma once

#include <QString>
#include <atomic>
#include <thread>

// An HTTP server on 127.0.0.1, on a thread of its own, that answers one request with a JSON reply of
// `bodyBytes` bytes (its length declared in the headers or not), written at `bytesPerSecond` (as
// fast as a real network brings it; as fast as the client takes it when 0), and counts how much
// of it the client took before it closed the connection.
class FloodServer {
public:
    FloodServer(qint64 bodyBytes, bool declareLength, qint64 bytesPerSecond = 0);
    ~FloodServer();
    FloodServer(const FloodServer&) = delete;
    FloodServer& operator=(const FloodServer&) = delete;

    bool isListening() const { return m_listener >= 0; }
    QString baseUrl() const;
    // Whether the reply is over: written whole, or the client closed the connection.
    bool isDone() const { return m_done.load(); }
    // The body's bytes the connection took (the client, and the system's buffers on the way).
    qint64 written() const { return m_written.load(); }

private:
    void serve(qint64 bodyBytes, bool declareLength, qint64 bytesPerSecond);

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_written{0};
    std::thread m_thread;
};
