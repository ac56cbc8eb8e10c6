#pragma once

#include <QLabel>

// A one-line label that ends its text with "…" when it does not fit; text() keeps the whole text,
// which is also its tooltip.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
};
