#include "platform/SettingsArchive.h"

#include <QDataStream>
#include <QIODevice>
#include <QMetaType>

namespace {

const QByteArray kMagic("DLMA");
constexpr quint8 kVersion = 1;

bool isRecord(const QVariant& v) {
    if (v.typeId() != QMetaType::QVariantMap) {
        return false;
    }
    const QVariantMap map = v.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const int t = it.value().typeId();
        if (t != QMetaType::QString && t != QMetaType::Bool) {
            return false;
        }
    }
    return true;
}

// The stream's shape, checked before any value is read: every type and every stated size, so that
// no value of another type is built and no list or text claims more than the data holds.
class ShapeCheck {
public:
    explicit ShapeCheck(QDataStream& in, qint64 size) : m_in(in), m_size(size) {}

    // A text or a list of records, and nothing after it.
    bool value() {
        const std::optional<quint32> type = header();
        if (type == kText) {
            return text() && end();
        }
        if (type == kList) {
            return recordList() && end();
        }
        return false;
    }

private:
    static constexpr qint64 kHeaderBytes = 5; // type id and null flag
    static constexpr qint64 kSizeBytes = 4;
    static constexpr quint32 kText = QMetaType::QString;
    static constexpr quint32 kList = QMetaType::QVariantList;
    static constexpr quint32 kMap = QMetaType::QVariantMap;
    static constexpr quint32 kBool = QMetaType::Bool;

    qint64 left() const { return m_size - m_in.device()->pos(); }
    bool ok() const { return m_in.status() == QDataStream::Ok; }
    bool end() const { return ok() && left() == 0; }

    // The type id of a value; the types it may be are all built in, so no name follows.
    std::optional<quint32> header() {
        quint32 type = 0;
        qint8 isNull = 0;
        m_in >> type >> isNull;
        return ok() ? std::optional<quint32>(type) : std::nullopt;
    }
    // A count of entries each at least `entryBytes` long, when the data can hold them.
    std::optional<quint32> count(qint64 entryBytes) {
        quint32 n = 0;
        m_in >> n;
        return ok() && qint64(n) * entryBytes <= left() ? std::optional<quint32>(n) : std::nullopt;
    }
    bool skip(qint64 bytes) { return bytes <= left() && m_in.skipRawData(int(bytes)) == bytes; }
    // UTF-16 text of an even byte length; all ones for a null text.
    bool text() {
        quint32 bytes = 0;
        m_in >> bytes;
        return ok() && (bytes == 0xffffffffu || (bytes % 2 == 0 && skip(bytes)));
    }
    bool recordList() {
        const std::optional<quint32> n = count(kHeaderBytes + kSizeBytes);
        for (quint32 i = 0; n && i < *n; ++i) {
            if (header() != kMap || !record()) {
                return false;
            }
        }
        return n.has_value();
    }
    // A map of texts to texts or booleans.
    bool record() {
        const std::optional<quint32> n = count(kSizeBytes + kHeaderBytes + 1);
        for (quint32 i = 0; n && i < *n; ++i) {
            if (!text()) {
                return false;
            }
            const std::optional<quint32> type = header();
            if (type == kText) {
                if (!text()) {
                    return false;
                }
            } else if (type != kBool || !skip(1)) {
                return false;
            }
        }
        return n.has_value();
    }

    QDataStream& m_in;
    qint64 m_size;
};

std::optional<QVariant> readVariant(const QByteArray& data) {
    if (!data.startsWith(kMagic) || data.size() < kMagic.size() + 1) {
        return std::nullopt;
    }
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    in.skipRawData(kMagic.size());
    quint8 version = 0;
    in >> version;
    if (version != kVersion) {
        return std::nullopt;
    }
    const qint64 start = in.device()->pos();
    if (!ShapeCheck(in, data.size()).value()) {
        return std::nullopt;
    }
    in.device()->seek(start);
    QVariant v;
    in >> v;
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        return std::nullopt;
    }
    return v;
}

} // namespace

QByteArray SettingsArchive::archive(const QVariant& value) {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out.writeRawData(kMagic.constData(), kMagic.size());
    out << kVersion << value;
    return data;
}

std::optional<QString> SettingsArchive::unarchiveText(const QByteArray& data) {
    const auto v = readVariant(data);
    if (!v || v->typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return v->toString();
}

std::optional<QVariantList> SettingsArchive::unarchiveRecordList(const QByteArray& data) {
    const auto v = readVariant(data);
    if (!v || v->typeId() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    const QVariantList list = v->toList();
    for (const QVariant& item : list) {
        if (!isRecord(item)) {
            return std::nullopt;
        }
    }
    return list;
}

std::optional<QVariant> SettingsArchive::unarchive(const QByteArray& data) {
    if (auto text = unarchiveText(data)) {
        return QVariant(*text);
    }
    if (auto list = unarchiveRecordList(data)) {
        return QVariant(*list);
    }
    return std::nullopt;
}
