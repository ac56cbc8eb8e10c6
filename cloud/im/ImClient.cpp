/*
 * Keeps the message, session and group listeners, hands incoming events to them, and holds the
 * client shared by the process. Each delivery walks a copy of its list, stops if the client has
 * been destroyed and skips listeners removed meanwhile, so a callback may change the lists or
 * delete the client. Listeners are bare pointers and must be removed before they are destroyed.
 */
#include "cloud/im/ImClient.h"

#include "cloud/im/ImGroupListener.h"
#include "cloud/im/ImMessageListener.h"
#include "cloud/im/ImSessionListener.h"

#include "cloud/im/XmppImClient.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// The QPointer turns null when the installed client is destroyed, and sharedInstance then falls
// back to the default.
QPointer<ImClient>& installedSlot() {
    static QPointer<ImClient> installed;
    return installed;
}

QPointer<ImClient>& defaultSlot() {
    static QPointer<ImClient> made;
    return made;
}

} // namespace

// An installed client wins over the default, which is made on first need and again if it was
// destroyed. The application object owns the default, so it should exist before the first call.
ImClient* ImClient::sharedInstance() {
    if (installedSlot()) {
        return installedSlot();
    }
    if (!defaultSlot()) {
        defaultSlot() = new XmppImClient(XmppServerSettings::fromEnvironment(), QCoreApplication::instance());
    }
    return defaultSlot();
}

// Takes no ownership. Null uninstalls the client, and a default made earlier is still there to be
// used.
void ImClient::setSharedInstance(ImClient* client) {
    installedSlot() = client;
}

ImClient::ImClient(QObject* parent) : QObject(parent) {
}

ImClient::~ImClient() = default;

// Refusing duplicates keeps a listener from hearing one message twice; false also stands for null.
bool ImClient::addMessageListener(ImMessageListener* listener) {
    if (!listener || m_messageListeners.contains(listener)) {
        return false;
    }
    m_messageListeners.append(listener);
    return true;
}

void ImClient::removeMessageListener(ImMessageListener* listener) {
    m_messageListeners.removeAll(listener);
}

bool ImClient::hasMessageListener(ImMessageListener* listener) const {
    return m_messageListeners.contains(listener);
}

bool ImClient::addSessionListener(ImSessionListener* listener) {
    if (!listener || m_sessionListeners.contains(listener)) {
        return false;
    }
    m_sessionListeners.append(listener);
    return true;
}

void ImClient::removeSessionListener(ImSessionListener* listener) {
    m_sessionListeners.removeAll(listener);
}

bool ImClient::hasSessionListener(ImSessionListener* listener) const {
    return m_sessionListeners.contains(listener);
}

void ImClient::deliverNewMessage(const ImMessage& message) {
    const QPointer<ImClient> self(this);
    // A listener added during the pass is not in this copy and first hears the next message.
    const QList<ImMessageListener*> listeners = m_messageListeners;
    for (ImMessageListener* listener : listeners) {
        if (!self) {
            return; // a listener destroyed the client
        }
        // A listener removed by an earlier callback may already be deleted, so it is looked up
        // before it is called.
        if (m_messageListeners.contains(listener)) {
            listener->onNewMessage(message);
        }
    }
}

// The pair is the key, so one listener can follow several groups and is removed from each
// separately.
bool ImClient::addGroupListener(const QString& groupId, ImGroupListener* listener) {
    if (!listener || groupId.isEmpty() || hasGroupListener(groupId, listener)) {
        return false;
    }
    m_groupListeners.append({groupId, listener});
    return true;
}

void ImClient::removeGroupListener(const QString& groupId, ImGroupListener* listener) {
    m_groupListeners.removeAll(qMakePair(groupId, listener));
}

bool ImClient::hasGroupListener(const QString& groupId, ImGroupListener* listener) const {
    return m_groupListeners.contains(qMakePair(groupId, listener));
}

void ImClient::deliverGroupMessage(const ImMessage& message) {
    const QPointer<ImClient> self(this);
    const auto listeners = m_groupListeners;
    for (const auto& entry : listeners) {
        if (!self) {
            return;
        }
        // The group is compared first, then the pair is looked up in the current list, for the
        // same reason as in deliverNewMessage.
        if (entry.first == message.groupId && m_groupListeners.contains(entry)) {
            entry.second->onGroupMessage(message);
        }
    }
}

// Being defined here, the template can be instantiated only within this source file.
template <typename Call> void ImClient::forEachSessionListener(Call call) {
    const QPointer<ImClient> self(this);
    const QList<ImSessionListener*> listeners = m_sessionListeners;
    for (ImSessionListener* listener : listeners) {
        if (!self) {
            return;
        }
        if (m_sessionListeners.contains(listener)) {
            call(listener);
        }
    }
}

void ImClient::deliverKickedOffline() {
    forEachSessionListener([](ImSessionListener* l) { l->onKickedOffline(); });
}

void ImClient::deliverForcedOffline() {
    forEachSessionListener([](ImSessionListener* l) { l->onForcedOffline(); });
}

void ImClient::deliverConnectionLost(int code, const QString& description) {
    // Capturing by reference is enough, as the calls are made before this returns.
    forEachSessionListener([&](ImSessionListener* l) { l->onConnectionLost(code, description); });
}

void ImClient::deliverReconnected() {
    forEachSessionListener([](ImSessionListener* l) { l->onReconnected(); });
}
