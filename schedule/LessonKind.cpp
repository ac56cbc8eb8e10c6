/*
 * Looks up a kind's name by position: type 2 reads index 1, "临时课"; unknown types give an empty
 * string.
 */
#include "schedule/LessonKind.h"

#include <QStringList>

QString LessonKind::name(qint64 type) {
    static const QStringList names{QStringLiteral("小班课"), QStringLiteral("临时课"),
                                   QStringLiteral("测评课"), QStringLiteral("试读课"),
                                   QStringLiteral("旁听课")};
    return isKnown(type) ? names.at(int(type - 1)) : QString();
}
