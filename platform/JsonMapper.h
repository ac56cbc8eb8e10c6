#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaObject>

// Fills Q_GADGET models from JSON objects by property name. A model renames a key with
//   Q_CLASSINFO("json:<property>", "<reply key>")
// Conversions: texts take strings (numbers and booleans as their decimal text); integers take
// numbers, numeric texts and booleans; booleans take booleans, numbers and texts ("1", "true",
// "yes"); a nested gadget takes an object. A key that is missing, or a value of another kind,
// leaves the property as it was. A model that also has nested lists maps them itself in
//   void didMapJson(const QJsonObject&)
// which modelWithDictionary calls after the generic pass.
class JsonMapper {
public:
    static void fill(const QMetaObject& metaObject, void* gadget, const QJsonObject& object);

    template <class T> static T modelWithDictionary(const QJsonValue& value) {
        T model;
        if (value.isObject()) {
            const QJsonObject object = value.toObject();
            fill(T::staticMetaObject, &model, object);
            if constexpr (requires { model.didMapJson(object); }) {
                model.didMapJson(object);
            }
        }
        return model;
    }

    // Elements that are not objects are skipped.
    template <class T> static QList<T> modelArrayWithArray(const QJsonValue& value) {
        QList<T> models;
        const QJsonArray array = value.toArray();
        models.reserve(array.size());
        for (const QJsonValue& element : array) {
            if (element.isObject()) {
                models.append(modelWithDictionary<T>(element));
            }
        }
        return models;
    }

    // The reply key for a property: its rename, or its own name.
    static QString keyForProperty(const QMetaObject& metaObject, const char* property);

    // Leading-integer reading of a text: optional blanks and sign, then digits; 0 when none.
    static qint64 integerValueOfText(const QString& text);
    // A JSON number as an integer: truncated toward zero and held within +-9.2e18, so that a
    // number beyond every integer reads as the nearest one it can; 0 when it is not finite.
    static qint64 integerValueOfNumber(double number);
    static bool boolValueOfText(const QString& text);
};
