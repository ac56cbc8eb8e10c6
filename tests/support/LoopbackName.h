#pragma once

#include <QString>

// A name of this machine that the resolver turns into 127.0.0.1 alone and that no address rule
// takes for loopback by its letters (not "localhost" nor a name under it): the machine's own name,
// as most systems' hosts file gives it. Empty when this machine has no such name.
class LoopbackName {
public:
    static QString find();
};
