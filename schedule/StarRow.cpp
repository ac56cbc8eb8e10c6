/*
 * Draws a rating as child pictures of a host widget and reads it back from those same children.
 * Nothing is kept in the class: the host's "starCaption" property carries the caption from
 * setCaption() to fill().
 */
#include "schedule/StarRow.h"

#include "schedule/ScheduleImageView.h"

#include <QWidget>

void StarRow::setCaption(QWidget* host, const QString& caption) {
    host->setProperty("starCaption", caption);
}

void StarRow::fill(QWidget* host, qint64 rating) {
    // Clamps only the spoken number: 7 is read as 5 and -2 as 0. The loop below needs no clamp, as
    // i stays within 0 to 4.
    const qint64 yellow = qBound(qint64(0), rating, qint64(5));
    const QString caption = host->property("starCaption").toString();
    host->setAccessibleName(caption.isEmpty() ? QStringLiteral("%1颗星").arg(yellow)
                                              : QStringLiteral("%1：%2颗星").arg(caption).arg(yellow));
    for (int i = 0; i < 5; ++i) {
        auto* star = new ScheduleImageView(host);
        star->setGeometry(28 * i, 0, 15, 14);
        star->setImageNamed(i < rating ? QStringLiteral("star_yellow") : QStringLiteral("star_gray"));
        star->show();
    }
}

int StarRow::yellowCount(const QWidget* host) {
    const QList<ScheduleImageView*> stars =
        host->findChildren<ScheduleImageView*>(Qt::FindDirectChildrenOnly);
    int yellow = 0;
    // Children stand in the order they were added, so after two fills (ten pictures) counting
    // starts at index 5.
    for (qsizetype i = qMax<qsizetype>(0, stars.size() - 5); i < stars.size(); ++i) {
        yellow += stars.at(i)->imageName() == QLatin1String("star_yellow") ? 1 : 0;
    }
    return yellow;
}
