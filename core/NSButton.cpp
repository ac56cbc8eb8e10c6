/*
 * Styles buttons by writing single CSS properties through WidgetStyle, and keeps a selection flag
 * as a dynamic property. The title function and the bordered overload both finish in the plain
 * setBackGroundColor, which sets the fill, the corners and a default border.
 */
#include "core/NSButton.h"

#include "platform/WidgetStyle.h"

#include <QAbstractButton>
#include <QVariant>

namespace NSButton {

void setTitleColor(QAbstractButton* button, const QColor& titleColor, const QColor& backgroundColor,
                   const QString& title, qreal conerRadius, int fontSize) {
    if (!button) {
        return;
    }
    button->setText(title);
    WidgetStyle::set(button, QStringLiteral("color"), WidgetStyle::cssColor(titleColor));
    WidgetStyle::set(button, QStringLiteral("font-size"), QStringLiteral("%1px").arg(fontSize));
    WidgetStyle::set(button, QStringLiteral("text-align"), QStringLiteral("center"));
    setBackGroundColor(button, backgroundColor, conerRadius);
}

void setBackGroundColor(QAbstractButton* button, const QColor& backgroundColor, qreal conerRadius) {
    WidgetStyle::set(button, QStringLiteral("background-color"), WidgetStyle::cssColor(backgroundColor));
    WidgetStyle::set(button, QStringLiteral("border-radius"), QStringLiteral("%1px").arg(conerRadius));
    // Sets "none" only where no border is given yet, so a border from the other overload survives
    // later changes of the background.
    if (WidgetStyle::get(button, QStringLiteral("border")).isEmpty()) {
        WidgetStyle::set(button, QStringLiteral("border"), QStringLiteral("none"));
    }
}

void setBackGroundColor(QAbstractButton* button, const QColor& backgroundColor, const QColor& borderColor,
                        qreal borderWidth, qreal conerRadius) {
    // Has to come before the shared call, which would otherwise find no border and write "none". A
    // width of 2 gives "2px solid" and the colour.
    WidgetStyle::set(
        button, QStringLiteral("border"),
        QStringLiteral("%1px solid %2").arg(borderWidth).arg(WidgetStyle::cssColor(borderColor)));
    setBackGroundColor(button, backgroundColor, conerRadius);
}

void setSelected(QAbstractButton* button, bool selected) {
    if (button) {
        button->setProperty("selected", selected);
    }
}

bool selected(const QAbstractButton* button) {
    // A null button, or one whose flag was never set, counts as not selected.
    return button && button->property("selected").toBool();
}

} // namespace NSButton
