/*
 * Pairs attaching with covering: present() attaches before it lays the cover, and dismiss() undoes
 * them in reverse.
 */
#include "core/ChildDialog.h"

#include "core/ChildWindows.h"
#include "core/DialogCover.h"

#include <QWidget>

void ChildDialog::present(QWidget* opener, QWidget* mask, QWidget* dialog) {
    // Without an opener the cover is still laid.
    if (opener && dialog) {
        ChildWindows::attach(opener, dialog);
    }
    DialogCover::lay(mask, dialog);
}

void ChildDialog::dismiss(QWidget* opener, QWidget* mask, QWidget* dialog) {
    DialogCover::lift(mask, dialog);
    ChildWindows::closeChild(opener, dialog);
}
