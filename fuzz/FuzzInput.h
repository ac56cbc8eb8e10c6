#pragma once

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>

// What every fuzz target shares: the input as Qt bytes, its split into several items, and the
// application object the readers need.
class FuzzInput {
public:
    // Items of one input are separated by a line holding only "--" (at most `maxItems`).
    static QList<QByteArray> items(const uint8_t* data, size_t size, int maxItems);
    static QByteArray bytes(const uint8_t* data, size_t size);
    // The application object, made once: a QApplication for targets that draw, otherwise a
    // QCoreApplication. Without a platform chosen, the offscreen one is used.
    static void ensureApplication(bool gui);
};
