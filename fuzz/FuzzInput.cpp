/*
 * Cuts raw fuzz bytes into Qt byte arrays and sets up the one application object per process.
 */
#include "FuzzInput.h"

#include <QApplication>
#include <QCoreApplication>

QByteArray FuzzInput::bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QList<QByteArray> FuzzInput::items(const uint8_t* data, size_t size, int maxItems) {
    QList<QByteArray> items = bytes(data, size).split('\n');
    // Starts with one empty item, so empty input still gives one. The lines a, b, --, c give
    // "a\nb" and "c".
    QList<QByteArray> joined{QByteArray()};
    bool first = true;
    for (const QByteArray& line : items) {
        if (line == "--") {
            // Once the limit is reached, the rest of the input is dropped.
            if (joined.size() >= maxItems) {
                break;
            }
            joined.append(QByteArray());
            first = true;
            continue;
        }
        if (!first) {
            joined.last().append('\n');
        }
        joined.last().append(line);
        first = false;
    }
    return joined;
}

void FuzzInput::ensureApplication(bool gui) {
    if (QCoreApplication::instance()) {
        return;
    }
    // Qt keeps references to argc and argv, so they must outlive this call.
    static int argc = 1;
    static char name[] = "dolmesk-fuzz";
    static char* argv[] = {name, nullptr};
    if (gui) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        new QApplication(argc, argv);
    } else {
        new QCoreApplication(argc, argv);
    }
}
