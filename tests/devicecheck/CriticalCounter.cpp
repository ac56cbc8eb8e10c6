/*
 * Hooks a log handler into GLib for each listed domain, lets them share one atomic count, and
 * unhooks them on destruction.
 */
#include "CriticalCounter.h"

#include <cstdio>

namespace {
constexpr const char* kDomains[] = {"GLib-GObject", "GStreamer"};
}

CriticalCounter::CriticalCounter() {
    // GLib skips a handler whose mask lacks a message's fatal or recursion flag.
    const auto levels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
    for (const char* domain : kDomains) {
        m_handlers.append(g_log_set_handler(domain, levels, &CriticalCounter::onCritical, &m_count));
    }
}

CriticalCounter::~CriticalCounter() {
    // Ids were appended in kDomains order, so index i pairs them.
    for (qsizetype i = 0; i < m_handlers.size(); ++i) {
        g_log_remove_handler(kDomains[i], m_handlers.at(i));
    }
}

void CriticalCounter::onCritical(const gchar* domain, GLogLevelFlags, const gchar* text, gpointer counter) {
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
    std::fprintf(stderr, "%s-CRITICAL: %s\n", domain, text);
}
