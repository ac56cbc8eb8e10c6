#pragma once

#include <QColor>
#include <QString>

class QAbstractButton;

namespace NSButton {

// Title in the title colour, centred, at the pixel size, over the background with rounded corners.
void setTitleColor(QAbstractButton* button, const QColor& titleColor, const QColor& backgroundColor,
                   const QString& title, qreal conerRadius, int fontSize);
void setBackGroundColor(QAbstractButton* button, const QColor& backgroundColor, qreal conerRadius);
void setBackGroundColor(QAbstractButton* button, const QColor& backgroundColor, const QColor& borderColor,
                        qreal borderWidth, qreal conerRadius);

// A "selected" flag kept beside the button; it changes nothing of its look.
void setSelected(QAbstractButton* button, bool selected);
bool selected(const QAbstractButton* button);

} // namespace NSButton
