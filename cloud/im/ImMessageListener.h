#pragma once

class ImMessage;

// Receives every new message of the logged-in account, once, on the GUI thread. The client's own
// sent messages are not delivered here.
class ImMessageListener {
public:
    virtual void onNewMessage(const ImMessage& message) = 0;

protected:
    ~ImMessageListener() = default;
};
