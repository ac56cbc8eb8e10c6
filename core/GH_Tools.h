#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QRectF>
#include <QString>

// A vertical two-colour gradient with its frame, for painting button backgrounds.
struct GHGradientLayer {
    QRectF frame;
    QColor startColor;
    QColor endColor;
    QPointF startPoint{0, 0}; // unit coordinates of the layer
    QPointF endPoint{0, 1};
    QLinearGradient gradient() const;
};

// Time conversions and small display helpers shared by several windows.
class GH_Tools {
public:
    // Now, in whole seconds since 1970.
    static qint64 currentTimeStemp();
    // A value of 12 to 14 decimal digits is milliseconds, any other seconds; formatted in the local
    // time zone with the pattern ("yyyy-MM-dd HH:mm:ss" when none is given).
    static QString transToTimeStemp(qint64 time, const QString& dateFormatter = QString());
    // The text parsed with the pattern in the local time zone, as milliseconds; 0 when it does not parse.
    static qint64 DateStringToTimeStemp(const QString& date, const QString& dateFormatter);
    // Milliseconds of one hour before the time (more than 12 digits: milliseconds, else seconds).
    static qint64 oneHoursBefore(qint64 time);
    static GHGradientLayer changVerticalColorWithWidth(qreal width, qreal height, const QColor& color,
                                                       const QColor& changColor);
    // A short self-hiding notice in the active window (black box, white text); returns at once and
    // does nothing without a window.
    static void AutomaticAndBlackHudRemoveHudWithText(const QString& text);
};
