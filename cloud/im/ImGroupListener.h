#pragma once

class ImMessage;

// Follows one group: receives every message of that group in the order the server delivered it,
// the session's own messages included (as the group reflected them, `isSelf` true). Used by
// components that keep a shared state in a group, where every member must apply the same messages
// in the same order. On the GUI thread.
class ImGroupListener {
public:
    virtual void onGroupMessage(const ImMessage& message) = 0;

protected:
    ~ImGroupListener() = default;
};
