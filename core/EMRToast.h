#pragma once

#include <QWidget>

class QLabel;

// A short notice laid over a window's content: white 15-pixel text in a grey rounded box, fully
// visible for 1.5 s, then fading over 2 s before it removes itself. Every call makes its own
// toast; nothing is queued. GUI thread only.
class EMRToast : public QWidget {
    Q_OBJECT
public:
    // In the application's key window, or in its main window when none is active.
    static void Show(const QString& text);
    // In the given window (the one of a popup for a popup), or in the application's main window when
    // it is not given or not on the screen: a toast always shows while the program has a window up.
    static void Show(const QString& text, QWidget* window);
    // The program's main window: the window of the present step (sign-in, home, a class) that is
    // up, the last made first; null when none is.
    static QWidget* mainWindow();
    // Where Show puts a toast asked for in `asked`.
    static QWidget* targetWindow(QWidget* asked);

    EMRToast(const QRect& frame, const QString& text, QWidget* parent);
    QLabel* contentLabel() const { return m_contentLabel; }
    qreal cornerRadius() const { return m_cornerRadius; }

    static constexpr int kVisibleMs = 1500;
    static constexpr int kFadeMs = 2000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void config(const QString& text);
    void dismiss();
    void centreInParent();

    QLabel* m_contentLabel = nullptr;
    qreal m_cornerRadius = 7;
};
