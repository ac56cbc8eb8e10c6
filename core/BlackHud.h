#pragma once

#include <QLabel>

// A short status text in a black rounded box at the centre of a window; it hides itself after
// 1.5 s. Clicks pass through it.
class BlackHud : public QLabel {
    Q_OBJECT
public:
    static BlackHud* show(QWidget* window, const QString& text);
    static constexpr int kVisibleMs = 1500;

private:
    BlackHud(QWidget* window, const QString& text);
};
