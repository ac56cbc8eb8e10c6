#pragma once

#include <QWidget>

class QLabel;

// A short notice laid over a window's content: white 15-pixel text in a grey rounded box, fully
// visible for 1.5 s, then fading over 2 s before it removes itself. Every call makes its own
// toast; nothing is queued. GUI thread only.
class EMRToast : public QWidget {
    Q_OBJECT
public:
    // In the application's key window; nothing when there is none.
    static void Show(const QString& text);
    // In the given window.
    static void Show(const QString& text, QWidget* window);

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
