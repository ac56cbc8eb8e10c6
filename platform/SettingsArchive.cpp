#include "platform/SettingsArchive.h"

#include <QDataStream>
#include <QIODevice>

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
