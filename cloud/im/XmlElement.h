#pragma once

#include <QList>
#include <QMap>
#include <QString>

// One XML element of a stanza, detached from the XMPP library: name, namespace, attributes, its
// own text and child elements. Stanzas are read and built in this form.
class XmlElement {
public:
    XmlElement() = default;
    explicit XmlElement(const QString& name, const QString& xmlns = {});

    bool isNull() const { return m_name.isEmpty(); }
    const QString& name() const { return m_name; }
    const QString& xmlns() const { return m_xmlns; }
    void setXmlns(const QString& xmlns) { m_xmlns = xmlns; }

    QString attribute(const QString& name) const { return m_attributes.value(name); }
    bool hasAttribute(const QString& name) const { return m_attributes.contains(name); }
    void setAttribute(const QString& name, const QString& value);
    const QMap<QString, QString>& attributes() const { return m_attributes; }

    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

    const QList<XmlElement>& children() const { return m_children; }
    // Appends a child and returns it, for building nested elements.
    XmlElement& addChild(const XmlElement& child);
    XmlElement& addTextChild(const QString& name, const QString& text, const QString& xmlns = {});
    // The first (or last) child with that name and, when given, that namespace; null when none.
    const XmlElement* child(const QString& name, const QString& xmlns = {}) const;
    const XmlElement* lastChild(const QString& name, const QString& xmlns = {}) const;
    const XmlElement* firstChild() const { return m_children.isEmpty() ? nullptr : &m_children.first(); }
    // Text of the first child of that name, or an empty text.
    QString childText(const QString& name, const QString& xmlns = {}) const;

    // Convenience for stanzas.
    QString id() const { return attribute(QStringLiteral("id")); }
    QString type() const { return attribute(QStringLiteral("type")); }
    QString from() const { return attribute(QStringLiteral("from")); }
    QString to() const { return attribute(QStringLiteral("to")); }

private:
    bool matches(const XmlElement& element, const QString& name, const QString& xmlns) const;

    QString m_name;
    QString m_xmlns;
    QMap<QString, QString> m_attributes;
    QString m_text;
    QList<XmlElement> m_children;
};
