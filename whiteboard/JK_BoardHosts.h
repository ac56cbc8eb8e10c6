#pragma once

#include <QList>
#include <QString>

// Where the class board's file hosts are: the backup hosts of the courseware and file hosts, and the
// pictures of the pen and eraser cursors. Production hosts are constants of the program (the
// settings "board/fileHost" and "board/pictureHost" may replace them); against a local service
// ($DOLMESK_API_BASE) the service's own static files serve both.
class JK_BoardHosts {
public:
    struct Backup {
        QString domain;
        QString backup;
        int priority;
    };

    // The eight backup hosts in registration order: for each primary host its accelerated endpoint
    // (priority 2), then its regional one (priority 1).
    static QList<Backup> backupDomains();
    static QString fileHost();
    static QString pictureHost();
    static QString penCursorUrl();    // an SVG pen on the file host
    static QString eraserCursorUrl(); // a 30 x 30 picture on the picture host
};
