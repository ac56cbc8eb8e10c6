#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

// Return, Enter and Escape as desktop users expect them in the program's own windows (Qt's dialogs
// have their own): a key that no control of an area took reaches the area, where Return or Enter
// presses the push button that has the focus (not a tick drawn as one), else the area's default
// button, and Escape presses its cancel button. An area is a window or a view in one (the chat view
// answers Return with its send button wherever it is shown); buttons count only while shown and
// enabled. The helper is a child of its area and goes with it.
class WindowKeys : public QObject {
    Q_OBJECT
public:
    // Return and Enter on a focused push button of `area` press it.
    static void install(QWidget* area);
    // The button Return and Enter press in `area` (null: none). Installs the helper. In a window it
    // takes the focus when the window comes up, unless a field has it.
    static void setDefaultButton(QWidget* area, QAbstractButton* button);
    // The button Escape presses in `area` (null: none). Installs the helper.
    static void setCancelButton(QWidget* area, QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowKeys(QWidget* area);
    static WindowKeys* of(const QWidget* area);
    static WindowKeys* ensure(QWidget* area);
    QWidget* area() const;
    // Presses `button` when it may be pressed now.
    static bool press(QAbstractButton* button);
    void focusDefault();

    QPointer<QAbstractButton> m_default;
    QPointer<QAbstractButton> m_cancel;
};
