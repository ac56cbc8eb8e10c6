#pragma once

#include <QList>
#include <QString>
#include <functional>

class ImMessage;

// Login status of the instant-messaging session.
enum class ImLoginStatus {
    LoggedIn = 1,
    LoggingIn = 2, // first login, or reconnecting after a lost connection
    LoggedOut = 3,
};

// Kind of content a message carries.
enum class ImElementType {
    None = 0,
    Text = 1,
    Custom = 2,
    Image = 3,
};

enum class ImMessageStatus {
    Sending = 1,
    Sent = 2, // sent successfully; every received and every archived message has this status
    Failed = 3,
};

enum class ImConversationType {
    Peer = 1,
    Group = 2,
};

// Accepted for every send; XMPP has no message priority, so all are delivered alike.
enum class ImPriority {
    Default = 0,
    High = 1,
    Normal = 2,
    Low = 3,
};

// Results. Every callback runs on the GUI thread, always after the call that took it has returned,
// and never after the client that took it was destroyed.
using ImSuccess = std::function<void()>;
using ImFailure = std::function<void(int code, const QString& description)>;
using ImHistorySuccess = std::function<void(const QList<ImMessage>& newestFirst)>;
using ImProgress = std::function<void(int percent)>;
// One page of a group's history, oldest first; `complete` when it reaches the newest message.
using ImHistoryPageSuccess = std::function<void(const QList<ImMessage>& oldestFirst, bool complete)>;
