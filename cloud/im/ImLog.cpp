#include "cloud/im/ImLog.h"

namespace {
QLoggingCategory& category() {
    static QLoggingCategory instance("dolmesk.im");
    return instance;
}
} // namespace

const QLoggingCategory& lcIm() {
    return category();
}

void setImLogLevel(int level) {
    QLoggingCategory& c = category();
    c.setEnabled(QtCriticalMsg, level >= 1);
    c.setEnabled(QtWarningMsg, level >= 2);
    c.setEnabled(QtInfoMsg, level >= 3);
    c.setEnabled(QtDebugMsg, level >= 4);
}
