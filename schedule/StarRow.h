#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

// A rating as five star pictures (15 × 14) placed 28 apart from the left of an empty host view:
// "star_yellow" below the rating, "star_gray" for the rest. Each fill adds five new pictures.
// The host is read by assistive tools as its caption and the rating ("专注度：4颗星").
class StarRow {
public:
    static void fill(QWidget* host, qint64 rating);
    // What the row rates (the caption beside it); set once, before the fills.
    static void setCaption(QWidget* host, const QString& caption);
    // How many yellow stars a host shows (its newest five pictures).
    static int yellowCount(const QWidget* host);
};
