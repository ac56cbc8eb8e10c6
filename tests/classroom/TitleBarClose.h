#pragma once

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

// The title bar's close button, as the window system delivers it: a spontaneous close event (which
// sendEvent would make an ordinary one); the window hides unless the event was refused.
inline void closeFromTitleBar(QWidget* window) {
    QCloseEvent request;
    QSpontaneKeyEvent::setSpontaneous(&request);
    qApp->notify(window, &request);
    if (request.isAccepted()) {
        window->hide();
    }
}
