#pragma once

#include <QString>

// Receives the session's own events on the GUI thread.
class ImSessionListener {
public:
    // The same account logged in elsewhere; this session is logged out and not retried.
    virtual void onKickedOffline() {}
    // The server ended the session for good (the account's signature is no longer accepted); the
    // session is logged out and not retried.
    virtual void onForcedOffline() {}
    // The connection broke (the server stopped or the network failed); the client keeps retrying
    // with growing pauses until `onReconnected` or a logout. Sends fail meanwhile.
    virtual void onConnectionLost(int code, const QString& description) {
        Q_UNUSED(code)
        Q_UNUSED(description)
    }
    // The session is back, with its groups joined again.
    virtual void onReconnected() {}

protected:
    ~ImSessionListener() = default;
};
