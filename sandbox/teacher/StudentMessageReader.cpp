/*
 * Turns the bytes of one message into an output line by parsing them as JSON and choosing the
 * line's first word from "type" and, for students_share, from "modules" as well. A pair it does
 * not know falls through to OTHER, so no payload is dropped.
 */
#include "StudentMessageReader.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A text value, or the decimal text of a number.
QString textOf(const QJsonValue& value) {
    // A missing key, null or a boolean becomes an empty text, which then matches none of the known
    // words.
    return value.isDouble() ? QString::number(value.toDouble()) : value.toString();
}

} // namespace

QString StudentMessageReader::lineFor(const QString& sender, const QByteArray& payload) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &parseError);
    if (!document.isObject()) {
        // Broken JSON and a top-level array end here. Only the first 2000 bytes are quoted, and
        // simplified() folds line breaks into spaces.
        return QStringLiteral("OTHER %1 %2").arg(sender, QString::fromUtf8(payload.left(2000)).simplified());
    }
    const QJsonObject message = document.object();
    const QString type = textOf(message.value(QLatin1String("type")));
    const QString modules = textOf(message.value(QLatin1String("modules")));
    if (type == QLatin1String("raiseHands")) {
        return QStringLiteral("HAND %1").arg(sender);
    }
    if (type == QLatin1String("students_share")) {
        if (modules == QLatin1String("studentsDevice")) {
            const QJsonObject data = message.value(QLatin1String("data")).toObject();
            return QStringLiteral("REPORT %1 %2")
                .arg(sender, QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)));
        }
        if (modules == QLatin1String("query_student_state")) {
            return QStringLiteral("STATE %1").arg(sender);
        }
        if (modules == QLatin1String("startSharingRequest")) {
            const QString state = textOf(message.value(QLatin1String("state")));
            return QStringLiteral("SHARE %1 %2").arg(sender, state.isEmpty() ? QStringLiteral("-") : state);
        }
    }
    // Both values go in through one arg call, so a "%1" inside the message is not taken for a
    // placeholder.
    return QStringLiteral("OTHER %1 %2")
        .arg(sender, QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
}
