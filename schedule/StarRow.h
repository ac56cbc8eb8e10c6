#pragma once

#include <QtGlobal>

class QWidget;

// A rating as five star pictures (15 × 14) placed 28 apart from the left of an empty host view:
// "star_yellow" below the rating, "star_gray" for the rest. Each fill adds five new pictures.
class StarRow {
public:
    static void fill(QWidget* host, qint64 rating);
    // How many yellow stars a host shows (its newest five pictures).
    static int yellowCount(const QWidget* host);
};
