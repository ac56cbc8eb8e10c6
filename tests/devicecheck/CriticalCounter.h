#pragma once

#include <QList>
#include <atomic>
#include <glib.h>

// Counts GLib's and GStreamer's criticals while it lives, and prints them: an object released once
// too often is one (GLib checks the object it is asked to release).
class CriticalCounter {
public:
    CriticalCounter();
    ~CriticalCounter();
    CriticalCounter(const CriticalCounter&) = delete;
    CriticalCounter& operator=(const CriticalCounter&) = delete;

    int count() const { return m_count.load(); }

private:
    static void onCritical(const gchar* domain, GLogLevelFlags, const gchar* text, gpointer counter);

    std::atomic<int> m_count{0};
    QList<guint> m_handlers;
};
