/*
 * Converts between timestamps and local date text, builds gradients and shows brief notices.
 * Timestamps come in seconds or milliseconds, and the count of decimal digits tells which.
 */
#include "core/GH_Tools.h"

#include "core/BlackHud.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QThread>

QLinearGradient GHGradientLayer::gradient() const {
    // Scales the unit points to the frame: with the default points, a frame of 200 by 40 at the
    // origin runs from (0,0) to (0,40).
    QLinearGradient g(frame.topLeft() +
                          QPointF(startPoint.x() * frame.width(), startPoint.y() * frame.height()),
                      frame.topLeft() + QPointF(endPoint.x() * frame.width(), endPoint.y() * frame.height()));
    g.setColorAt(0, startColor);
    g.setColorAt(1, endColor);
    return g;
}

qint64 GH_Tools::currentTimeStemp() {
    return QDateTime::currentMSecsSinceEpoch() / 1000;
}

QString GH_Tools::transToTimeStemp(qint64 time, const QString& dateFormatter) {
    const int digits = int(QString::number(time).size());
    // 1700000000000 has 13 digits and becomes 1700000000; a 10-digit value is used as it is.
    const qint64 seconds = (digits >= 12 && digits <= 14) ? time / 1000 : time;
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    const QString pattern = dateFormatter.isEmpty() ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : dateFormatter;
    return QLocale::system().toString(moment, pattern);
}

qint64 GH_Tools::DateStringToTimeStemp(const QString& date, const QString& dateFormatter) {
    QDateTime moment = QDateTime::fromString(date, dateFormatter);
    if (!moment.isValid()) {
        return 0;
    }
    // Keeps the parsed clock time and reads it as local time.
    moment.setTimeSpec(Qt::LocalTime);
    return moment.toSecsSinceEpoch() * 1000;
}

qint64 GH_Tools::oneHoursBefore(qint64 time) {
    // For example 1700003600000 becomes 1700003600 seconds, less 3600, and returns as
    // 1700000000000. A 12-digit value counts as seconds here, unlike in transToTimeStemp.
    const qint64 seconds = QString::number(time).size() > 12 ? time / 1000 : time;
    return (seconds - 3600) * 1000;
}

GHGradientLayer GH_Tools::changVerticalColorWithWidth(qreal width, qreal height, const QColor& color,
                                                      const QColor& changColor) {
    GHGradientLayer layer;
    layer.frame = QRectF(0, 0, width, height);
    layer.startColor = color;
    layer.endColor = changColor;
    return layer;
}

void GH_Tools::AutomaticAndBlackHudRemoveHudWithText(const QString& text) {
    if (text.isEmpty() || !QCoreApplication::instance()) {
        return;
    }
    // The text is captured by copy because the call may run after this method has returned. The
    // active window is looked up only then.
    auto show = [text] {
        if (QWidget* window = QApplication::activeWindow()) {
            BlackHud::show(window, text);
        }
    };
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        show();
    } else {
        // Widgets belong to the GUI thread, so other threads queue the notice there and go on.
        QMetaObject::invokeMethod(QCoreApplication::instance(), show, Qt::QueuedConnection);
    }
}
