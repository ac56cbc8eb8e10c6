#include "core/ChildDialog.h"

#include "core/ChildWindows.h"

#include <QWidget>

void ChildDialog::present(QWidget* opener, QWidget* mask, QWidget* dialog) {
    if (mask) {
        if (QWidget* host = mask->parentWidget()) {
            mask->setGeometry(host->rect());
        }
        mask->show();
        mask->raise();
    }
    if (opener && dialog) {
        ChildWindows::attach(opener, dialog);
    }
}

void ChildDialog::dismiss(QWidget* opener, QWidget* mask, QWidget* dialog) {
    if (mask) {
        mask->hide();
    }
    if (dialog) {
        if (opener) {
            ChildWindows::detach(opener, dialog);
        }
        dialog->close();
    }
}
