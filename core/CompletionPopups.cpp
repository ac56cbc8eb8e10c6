/*
 * Hides each completion list still showing under a dialog, at whatever depth its completer sits; a
 * null dialog is ignored.
 */
#include "core/CompletionPopups.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QWidget>

void CompletionPopups::closeAll(QWidget* dialog) {
    if (!dialog) {
        return;
    }
    for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
        if (QAbstractItemView* popup = completer->popup(); popup && popup->isVisible()) {
            popup->hide();
        }
    }
}
