/*
 * Keeps a masked and a plain line edit in the same place and lets an eye button swap them. m_open
 * decides which one is shown, and text reads that one. Edits are not mirrored as they are typed;
 * openEye copies the text across at each switch.
 */
#include "signin/PasswordFieldPair.h"

#include "core/NSImage.h"
#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"
#include "signin/NoAutofillSecureTextField.h"

#include <QPushButton>

PasswordFieldPair::PasswordFieldPair(QWidget* parent, const QString& placeholder) : QObject(parent) {
    m_secure = new NoAutofillSecureTextField(parent);
    m_secure->setFrame(false);
    m_secure->setPlaceholderText(placeholder);
    m_secure->setAccessibleName(placeholder);
    WidgetFactory::setPixelSize(m_secure, 14);
    WidgetStyle::set(m_secure, QStringLiteral("background"), QStringLiteral("transparent"));
    WidgetStyle::set(m_secure, QStringLiteral("border"), QStringLiteral("none"));
    m_plain = WidgetFactory::textField(parent, placeholder);
    m_eye = WidgetFactory::imageButton(parent, QStringLiteral("闭眼"), QStringLiteral("显示密码"));
    connect(m_eye, &QPushButton::clicked, this, &PasswordFieldPair::openEye);
    showSecure();
}

void PasswordFieldPair::showSecure() {
    m_plain->hide();
    m_plain->setText(m_secure->text());
    m_secure->show();
}

void PasswordFieldPair::openEye() {
    // Flipped first, as the picture, the wording and the copy direction below follow the new
    // state. With "abc" masked, the first click copies it to the plain field; after an edit to
    // "abcd", the second click copies that back.
    m_open = !m_open;
    const QString picture = m_open ? QStringLiteral("睁眼") : QStringLiteral("闭眼");
    m_eye->setIcon(QIcon(NSImage::imageNamed(picture)));
    const QString purpose = m_open ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码");
    m_eye->setAccessibleName(purpose);
    m_eye->setToolTip(purpose);
    if (m_open) {
        m_plain->show();
        m_plain->setText(m_secure->text());
        m_secure->hide();
    } else {
        m_plain->hide();
        m_secure->show();
        m_secure->setText(m_plain->text());
    }
}

QLineEdit* PasswordFieldPair::shownField() const {
    return m_open ? m_plain : m_secure;
}

QString PasswordFieldPair::text() const {
    return shownField()->text();
}

// Checks the hidden field too, which can hold an older text than the shown one until the next
// switch.
bool PasswordFieldPair::bothEmpty() const {
    return m_plain->text().isEmpty() && m_secure->text().isEmpty();
}

// Writing both keeps the result the same whichever field is shown, and a later switch copies the
// same text.
void PasswordFieldPair::setBothTexts(const QString& text) {
    m_plain->setText(text);
    m_secure->setText(text);
}

void PasswordFieldPair::setGeometry(const QRect& field, const QRect& eye) {
    // Both fields share one rectangle, so a switch does not move the text box.
    m_secure->setGeometry(field);
    m_plain->setGeometry(field);
    m_eye->setGeometry(eye);
}
