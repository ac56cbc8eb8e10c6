#include "support/LoopbackName.h"

#include <QHostAddress>
#include <QHostInfo>

QString LoopbackName::find() {
    const QString name = QHostInfo::localHostName().toLower();
    if (name.isEmpty() || name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")) ||
        QHostAddress().setAddress(name)) {
        return QString();
    }
    const QList<QHostAddress> addresses = QHostInfo::fromName(name).addresses();
    for (const QHostAddress& address : addresses) {
        if (address != QHostAddress(QHostAddress::LocalHost)) {
            return QString(); // another address too: a test would send to it
        }
    }
    return addresses.isEmpty() ? QString() : name;
}
