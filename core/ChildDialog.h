#pragma once

class QWidget;

// A dialog over a window: the opener lays its dim cover over its content and attaches the dialog's
// window above its own; dismissing removes the cover, detaches the dialog and closes it. The cover
// follows the dialog (DialogCover): it also goes when the dialog goes any other way.
class ChildDialog {
public:
    // `mask` is shown on top of its host; `dialog` becomes a child window of `opener`, centred on it.
    static void present(QWidget* opener, QWidget* mask, QWidget* dialog);
    static void dismiss(QWidget* opener, QWidget* mask, QWidget* dialog);
};
