/*
 * Closing hides the window without destroying it, and closed() follows only when the close event
 * was accepted, so a refused close stays silent.
 */
#include "core/BaseWindow.h"

#include <QCloseEvent>

BaseWindow::BaseWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
}

BaseWindow::~BaseWindow() {
    emit aboutToBeDestroyed();
}

void BaseWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) {
        emit closed();
    }
}
