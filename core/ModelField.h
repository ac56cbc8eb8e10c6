#pragma once

// A model field: the getter named like the field, the setter given, and the storage. The matching
// Q_PROPERTY line is written beside it so the JSON mapper can fill the field by name.
#define DOLMESK_FIELD(Type, name, Setter)                                                                    \
public:                                                                                                      \
    Type name() const {                                                                                      \
        return m_##name;                                                                                     \
    }                                                                                                        \
    void Setter(const Type& value) {                                                                         \
        m_##name = value;                                                                                    \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    Type m_##name{};
