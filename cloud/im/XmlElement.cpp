#include "cloud/im/XmlElement.h"

XmlElement::XmlElement(const QString& name, const QString& xmlns) : m_name(name), m_xmlns(xmlns) {
}

void XmlElement::setAttribute(const QString& name, const QString& value) {
    m_attributes.insert(name, value);
}

XmlElement& XmlElement::addChild(const XmlElement& child) {
    m_children.append(child);
    return m_children.last();
}

XmlElement& XmlElement::addTextChild(const QString& name, const QString& text, const QString& xmlns) {
    XmlElement child(name, xmlns);
    child.setText(text);
    return addChild(child);
}

bool XmlElement::matches(const XmlElement& element, const QString& name, const QString& xmlns) const {
    return element.m_name == name && (xmlns.isEmpty() || element.m_xmlns == xmlns);
}

const XmlElement* XmlElement::child(const QString& name, const QString& xmlns) const {
    for (const XmlElement& element : m_children) {
        if (matches(element, name, xmlns)) {
            return &element;
        }
    }
    return nullptr;
}

const XmlElement* XmlElement::lastChild(const QString& name, const QString& xmlns) const {
    for (auto it = m_children.crbegin(); it != m_children.crend(); ++it) {
        if (matches(*it, name, xmlns)) {
            return &*it;
        }
    }
    return nullptr;
}

QString XmlElement::childText(const QString& name, const QString& xmlns) const {
    const XmlElement* element = child(name, xmlns);
    return element ? element->text() : QString();
}
