/*
 * Sets up a line edit that masks its text and tells input methods it is sensitive.
 */
#include "signin/NoAutofillSecureTextField.h"

NoAutofillSecureTextField::NoAutofillSecureTextField(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                        Qt::ImhNoAutoUppercase);
}
