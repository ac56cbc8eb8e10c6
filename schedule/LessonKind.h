#pragma once

#include <QString>
#include <QtGlobal>

// The lesson kinds 1 to 5 and their names, which also name their pictures. A kind outside that
// range has no name: cards then show no kind text and no kind picture.
class LessonKind {
public:
    enum Kind : qint64 { SmallClass = 1, Temporary = 2, Assessment = 3, Trial = 4, Auditing = 5 };

    static QString name(qint64 type);
    static bool isKnown(qint64 type) { return type >= SmallClass && type <= Auditing; }
};
