#pragma once

#include <QLineEdit>

// A masked password field that offers no autofill, prediction or input-method history.
class NoAutofillSecureTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit NoAutofillSecureTextField(QWidget* parent = nullptr);
    bool isPasswordAutofillEnabled() const { return false; }
};
