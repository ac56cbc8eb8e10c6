/*
 * Reads the country entries from a JSON file and derives smaller lists from them: the popular ones
 * by exact Chinese name, the searched ones by pinyin or by plain text. The functions share no
 * mutable list; each takes entries and returns copies.
 */
#include "signin/CountryList.h"

#include "core/NSString.h"
#include "platform/JsonMapper.h"
#include "platform/PinyinConverter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaProperty>

const QStringList& CountryList::popularNames() {
    static const QStringList names{
        QStringLiteral("中国"),      QStringLiteral("美国"),   QStringLiteral("加拿大"),
        QStringLiteral("西班牙"),    QStringLiteral("意大利"), QStringLiteral("澳大利亚"),
        QStringLiteral("新加坡"),    QStringLiteral("德国"),   QStringLiteral("葡萄牙"),
        QStringLiteral("巴西"),      QStringLiteral("法国"),   QStringLiteral("希腊"),
        QStringLiteral("印度尼西亚")};
    return names;
}

QList<AreaModel> CountryList::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // The root has to be an array; valid JSON with an object at the top also gives an empty list.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return {};
    }
    return JsonMapper::modelArrayWithArray<AreaModel>(document.array());
}

QList<AreaModel> CountryList::popular(const QList<AreaModel>& entries) {
    QList<AreaModel> result;
    for (const QString& name : popularNames()) {
        // Scanning all entries for each name makes the result follow popularNames(). A name
        // without an entry adds nothing.
        for (const AreaModel& entry : entries) {
            if (entry.chinese_name() == name) {
                result.append(entry);
            }
        }
    }
    return result;
}

QList<AreaModel> CountryList::search(const QList<AreaModel>& entries, const QString& text,
                                     const char* nameProperty) {
    if (text.isEmpty()) {
        return entries;
    }
    // An unknown property name gives an invalid property that reads as empty text, so the
    // plain-text loop could then match by dialling code only.
    const QMetaProperty property =
        AreaModel::staticMetaObject.property(AreaModel::staticMetaObject.indexOfProperty(nameProperty));
    QList<AreaModel> result;
    if (!NSString::deptPassInputShouldAlpha(text)) {
        PinyinConverter* pinyin = PinyinConverter::shared();
        for (const AreaModel& entry : entries) {
            if (pinyin->matches(property.readOnGadget(&entry).toString(), text)) {
                result.append(entry);
            }
        }
        return result;
    }
    for (const AreaModel& entry : entries) {
        // This comparison respects case and finds the text at any position: "86" matches the code
        // "86" and also "1868".
        if (property.readOnGadget(&entry).toString().contains(text) || entry.phone_code().contains(text)) {
            result.append(entry);
        }
    }
    return result;
}
