/*
 * Overrides environment variables, noting the earlier state of each one first so that the
 * destructor can restore it.
 */
#include "support/ServiceEnvironment.h"

#include <QtGlobal>

ServiceEnvironment::ServiceEnvironment(const std::optional<QString>& apiBase,
                                       const std::optional<QString>& messagingHost,
                                       const std::optional<QString>& filesPort) {
    set("DOLMESK_API_BASE", apiBase);
    set("DOLMESK_PROSODY_HOST", messagingHost);
    set("DOLMESK_PROSODY_HTTP_PORT", filesPort);
}

ServiceEnvironment::~ServiceEnvironment() {
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        it->wasSet ? qputenv(it->name, it->value) : qunsetenv(it->name);
    }
}

void ServiceEnvironment::set(const char* name, const std::optional<QString>& value) {
    if (!value) {
        return;
    }
    // wasSet is kept because qgetenv() returns an empty array both for an unset variable and for
    // an empty one.
    m_saved.append(Saved{name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    value->isEmpty() ? qunsetenv(name) : qputenv(name, value->toUtf8());
}
