#pragma once

class QWidget;

// The completion lists of a dialog's text fields (the name field of a file dialog offers the names
// of the folder). When the dialog has been answered they go with it: a list that opened again as
// the field took the chosen name would stay over the window below until the next click.
class CompletionPopups {
public:
    static void closeAll(QWidget* dialog);
};
