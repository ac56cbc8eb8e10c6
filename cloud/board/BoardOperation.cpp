/*
 * Converts board operations to and from the compact JSON that travels through the group. encode
 * writes the common fields and then those the type uses, without checking bounds; decode is where
 * the bounds are enforced, since its data comes from other participants. It first checks the
 * version, id and type, then reads the type's fields through the small readers, and gives back
 * either a complete operation or none with a reason. A new type therefore needs a name in the
 * table and a case in both directions.
 */
#include "cloud/board/BoardOperation.h"

#include "platform/NetworkPolicy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cmath>

namespace {

// Indexed by BoardOperation::Type in both directions, so the order must match the enum exactly.
// Changing a name or its place makes boards misread each other's operations.
const char* const kTypeNames[] = {"add", "del", "clr", "mov", "txt", "und", "red", "pg", "file", "sf", "bg"};

bool isId(const QString& id) {
    return !id.isEmpty() && id.size() <= BoardOperation::kMaxIdLength;
}

// Accepts 1 to kMaxIds ids and fails at the first bad one. The list may then be partly filled,
// which does no harm because decode discards the operation. Duplicates are kept.
bool readIds(const QJsonObject& json, QStringList* ids) {
    const QJsonValue value = json.value(QLatin1String("ids"));
    if (!value.isArray() || value.toArray().isEmpty() || value.toArray().size() > BoardOperation::kMaxIds) {
        return false;
    }
    for (const QJsonValue& id : value.toArray()) {
        if (!id.isString() || !isId(id.toString())) {
            return false;
        }
        ids->append(id.toString());
    }
    return true;
}

bool readPlace(const QJsonObject& json, QString* file, int* page) {
    const QJsonValue f = json.value(QLatin1String("f"));
    const QJsonValue p = json.value(QLatin1String("p"));
    // A missing or non-numeric page reads as -1 and fails the range check. Pages count from 0, so
    // 499 is the last one accepted, and 2.5 is refused. The number is tested as a double because
    // converting one that is too large for an int is undefined.
    const double number = p.toDouble(-1);
    if (!f.isString() || !isId(f.toString()) || !p.isDouble() || number != std::floor(number) || number < 0 ||
        number >= BoardOperation::kMaxPages) {
        return false;
    }
    *file = f.toString();
    *page = int(number);
    return true;
}

} // namespace

// Moving between pages or files, adding a file, and undo and redo themselves are left out.
bool BoardOperation::isUndoable() const {
    return type == Add || type == Erase || type == Clear || type == Move || type == EditText ||
           type == Background;
}

// The operation must already satisfy the bounds that decode checks, or the receivers will refuse
// it.
QByteArray BoardOperation::encode() const {
    QJsonObject json{{QStringLiteral("v"), kVersion},
                     {QStringLiteral("id"), id},
                     {QStringLiteral("op"), QLatin1String(kTypeNames[type])}};
    switch (type) {
    case Add:
        json.insert(QStringLiteral("f"), file);
        json.insert(QStringLiteral("p"), page);
        json.insert(QStringLiteral("el"), element ? element->toJson() : QJsonObject());
        break;
    case Erase:
    case Move:
    case EditText:
        json.insert(QStringLiteral("ids"), QJsonArray::fromStringList(ids));
        if (type == Move) {
            // Steps are rounded to half units, which keeps the numbers short: 3.3 travels as 3.5.
            // The sender's own delta is not changed here.
            json.insert(QStringLiteral("dx"), qRound(delta.x() * 2) / 2.0);
            json.insert(QStringLiteral("dy"), qRound(delta.y() * 2) / 2.0);
        } else if (type == EditText) {
            json.insert(QStringLiteral("tx"), text);
        }
        break;
    case Clear:
        json.insert(QStringLiteral("f"), file);
        json.insert(QStringLiteral("p"), page);
        json.insert(QStringLiteral("bg"), includeBackground);
        break;
    case Undo:
    case Redo:
        // The operation referred to is kept as the first entry of ids. Without one an empty
        // reference is written, which decode refuses.
        json.insert(QStringLiteral("ref"), ids.value(0));
        break;
    case GotoPage:
    case Background:
        json.insert(QStringLiteral("f"), file);
        json.insert(QStringLiteral("p"), page);
        if (type == Background) {
            json.insert(QStringLiteral("u"), url);
        }
        break;
    case AddFile:
        json.insert(QStringLiteral("f"), file);
        json.insert(QStringLiteral("n"), count);
        break;
    case SwitchFile:
        json.insert(QStringLiteral("f"), file);
        break;
    }
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// The reason must point to a string, since it is written without a check on each failure. Fields
// that the type does not use are ignored.
std::optional<BoardOperation> BoardOperation::decode(const QByteArray& data, QString* reason) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        *reason = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject json = document.object();
    // A missing or non-numeric version reads as 0 and is refused here too.
    if (json.value(QLatin1String("v")).toInt() != kVersion) {
        *reason = QStringLiteral("not a board operation of version %1").arg(kVersion);
        return std::nullopt;
    }
    BoardOperation op;
    op.id = json.value(QLatin1String("id")).toString();
    const QString name = json.value(QLatin1String("op")).toString();
    int type = -1;
    for (int i = 0; i < int(std::size(kTypeNames)); ++i) {
        if (name == QLatin1String(kTypeNames[i])) {
            type = i;
        }
    }
    // The unknown name is cut to 20 characters so that foreign data cannot flood the log.
    if (!isId(op.id) || type < 0) {
        *reason = QStringLiteral("operation without id or of unknown type \"%1\"").arg(name.left(20));
        return std::nullopt;
    }
    op.type = Type(type);
    bool ok = true;
    switch (op.type) {
    case Add: {
        ok = readPlace(json, &op.file, &op.page);
        if (ok) {
            op.element = BoardElement::fromJson(json.value(QLatin1String("el")).toObject(), reason);
            // Returns at once to keep the more exact reason that fromJson was given to fill.
            if (!op.element) {
                return std::nullopt;
            }
        }
        break;
    }
    case Erase:
    case Move:
    case EditText:
        ok = readIds(json, &op.ids);
        if (ok && op.type == Move) {
            // NaN as the default makes a missing step fail the finite check instead of passing as
            // 0. The bound applies to the size of the step, not to where the elements end up.
            const double dx = json.value(QLatin1String("dx")).toDouble(std::nan(""));
            const double dy = json.value(QLatin1String("dy")).toDouble(std::nan(""));
            ok = std::isfinite(dx) && std::isfinite(dy) && std::abs(dx) <= BoardElement::kMaxCoordinate &&
                 std::abs(dy) <= BoardElement::kMaxCoordinate;
            op.delta = QPointF(dx, dy);
        } else if (ok && op.type == EditText) {
            op.text = json.value(QLatin1String("tx")).toString();
            // A new text belongs to exactly one element and may not be empty; taking a text away
            // is the job of Erase.
            ok = op.ids.size() == 1 && !op.text.isEmpty() && op.text.size() <= BoardElement::kMaxTextLength;
        }
        break;
    case Clear:
        ok = readPlace(json, &op.file, &op.page);
        op.includeBackground = json.value(QLatin1String("bg")).toBool();
        break;
    case Undo:
    case Redo:
        // Stored in ids, where encode looks for it. Whether the operation exists or belongs to the
        // same author is not checked here.
        op.ids = QStringList{json.value(QLatin1String("ref")).toString()};
        ok = isId(op.ids.first());
        break;
    case GotoPage:
        ok = readPlace(json, &op.file, &op.page);
        break;
    case Background: {
        ok = readPlace(json, &op.file, &op.page);
        op.url = json.value(QLatin1String("u")).toString();
        const QUrl url(op.url, QUrl::StrictMode);
        // An empty address removes the background, so it skips the address checks. Any other must
        // fit the length, parse strictly and be allowed by the network policy.
        ok = ok && (op.url.isEmpty() || (op.url.size() <= BoardElement::kMaxUrlLength && url.isValid() &&
                                         NetworkPolicy::isLoadableImageUrl(url)));
        break;
    }
    case AddFile: {
        op.file = json.value(QLatin1String("f")).toString();
        const double n = json.value(QLatin1String("n")).toDouble(0);
        // A file has 1 to kMaxPages pages, in whole numbers.
        ok = isId(op.file) && n == std::floor(n) && n >= 1 && n <= kMaxPages;
        op.count = ok ? int(n) : 0; // converted only once it is known to fit
        break;
    }
    case SwitchFile:
        op.file = json.value(QLatin1String("f")).toString();
        ok = isId(op.file);
        break;
    }
    // Reached by the cases that only clear ok, so they share one general reason.
    if (!ok) {
        *reason = QStringLiteral("operation \"%1\" with missing or out-of-bound fields").arg(name);
        return std::nullopt;
    }
    return op;
}
