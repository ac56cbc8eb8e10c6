/*
 * Works out the board's hosts afresh at each call, with a fixed order of preference: a local
 * service first, then the program's settings, then the built-in production host. The cursor
 * pictures and the last pair of backup hosts are built on the result, so they follow the same
 * choice.
 */
#include "whiteboard/JK_BoardHosts.h"

#include "core/AppConfig.h"
#include "core/GetManager.h"

#include <QUrl>

namespace {

// The local service's static files, when the program talks to one; else empty.
QString localStaticFiles() {
    // The variable only switches local mode on (unset and empty both mean off); the address itself
    // is taken from GetManager.
    if (qEnvironmentVariableIsEmpty("DOLMESK_API_BASE")) {
        return QString();
    }
    const QUrl api(GetManager::apiBase());
    // Path and query are dropped, so "/static" hangs directly below the host and port. An invalid
    // base gives an empty string, which sends host() back to the settings.
    return api.isValid()
               ? api.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString() + QStringLiteral("/static")
               : QString();
}

// A local service wins even over a host set in the settings.
QString host(const QString& key, const QString& production) {
    const QString local = localStaticFiles();
    return local.isEmpty() ? AppConfig::value(key, production) : local;
}

} // namespace

QString JK_BoardHosts::fileHost() {
    return host(QStringLiteral("board/fileHost"), QStringLiteral("https://file.dolmesk.com"));
}

QString JK_BoardHosts::pictureHost() {
    return host(QStringLiteral("board/pictureHost"), QStringLiteral("https://img.dolmesk.com"));
}

QString JK_BoardHosts::penCursorUrl() {
    return fileHost() + QStringLiteral("/board/pen.svg");
}

QString JK_BoardHosts::eraserCursorUrl() {
    return pictureHost() + QStringLiteral("/board/eraser.png");
}

QList<JK_BoardHosts::Backup> JK_BoardHosts::backupDomains() {
    // Yields the accelerated entry before the regional one; four calls make the eight entries.
    const auto pair = [](const QString& domain, const QString& accelerated, const QString& regional) {
        return QList<Backup>{{domain, accelerated, 2}, {domain, regional, 1}};
    };
    QList<Backup> all;
    // The three courseware buckets: directory files, the teachers' files, transcoded files.
    all += pair(QStringLiteral("https://courseware-dir.dolmesk.com"),
                QStringLiteral("https://courseware-dir.accelerate.dolmesk.com"),
                QStringLiteral("https://courseware-dir.ap-shanghai.dolmesk.com"));
    all += pair(QStringLiteral("https://courseware-teacher.dolmesk.com"),
                QStringLiteral("https://courseware-teacher.accelerate.dolmesk.com"),
                QStringLiteral("https://courseware-teacher.ap-shanghai.dolmesk.com"));
    all += pair(QStringLiteral("https://courseware-transcode.dolmesk.com"),
                QStringLiteral("https://courseware-transcode.accelerate.dolmesk.com"),
                QStringLiteral("https://courseware-transcode.ap-shanghai.dolmesk.com"));
    // The service's own file host, backed by the European transcoding bucket.
    all += pair(fileHost(), QStringLiteral("https://transcode-eu.accelerate.dolmesk.com"),
                QStringLiteral("https://transcode-eu.eu-frankfurt.dolmesk.com"));
    return all;
}
