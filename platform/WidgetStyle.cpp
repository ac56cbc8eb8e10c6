/*
 * Keeps a widget's declarations as a map in a dynamic property and rebuilds its whole style sheet
 * from that map on each set(), so earlier declarations survive a later one.
 */
#include "platform/WidgetStyle.h"

#include <QAtomicInteger>
#include <QMap>
#include <QVariant>
#include <QWidget>

namespace {
const char* kStyleProperty = "dolmeskStyle";

// Names an unnamed widget w0, w1 and so on, since the selector needs an object name; a name
// already there is kept.
QString selectorFor(QWidget* widget) {
    if (widget->objectName().isEmpty()) {
        static QAtomicInteger<quint64> counter;
        widget->setObjectName(QStringLiteral("w%1").arg(counter.fetchAndAddRelaxed(1)));
    }
    return QStringLiteral("%1#%2").arg(QString::fromLatin1(widget->metaObject()->className()),
                                       widget->objectName());
}
} // namespace

// Setting background to red and then border to none on a QLabel named w0 gives "QLabel#w0 {
// background: red; border: none; }".
void WidgetStyle::set(QWidget* widget, const QString& property, const QString& value) {
    if (!widget) {
        return;
    }
    QVariantMap style = widget->property(kStyleProperty).toMap();
    style.insert(property, value);
    widget->setProperty(kStyleProperty, style);
    // Without this attribute a plain QWidget subclass would not paint its style sheet background.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    QString body;
    for (auto it = style.cbegin(); it != style.cend(); ++it) {
        body += QStringLiteral("%1: %2; ").arg(it.key(), it.value().toString());
    }
    const QString selector = selectorFor(widget);
    widget->setStyleSheet(QStringLiteral("%1 { %2}").arg(selector, body));
}

QString WidgetStyle::get(const QWidget* widget, const QString& property) {
    return widget ? widget->property(kStyleProperty).toMap().value(property).toString() : QString();
}

QString WidgetStyle::cssColor(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}
