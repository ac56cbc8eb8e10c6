#pragma once

#include <QObject>
#include <QRect>

class QLineEdit;
class QPushButton;
class QWidget;

// A password entered in one of two fields: a masked one and a plain one, of which one is shown, and
// an eye button that switches between them. The two fields are synchronised only when switching,
// so the password is always the text of the field that is shown.
class PasswordFieldPair : public QObject {
    Q_OBJECT
public:
    PasswordFieldPair(QWidget* parent, const QString& placeholder);

    QLineEdit* secureField() const { return m_secure; }
    QLineEdit* plainField() const { return m_plain; }
    QPushButton* eyeButton() const { return m_eye; }
    bool isOpenEye() const { return m_open; }

    // The masked field shown, the plain one hidden holding its text.
    void showSecure();
    // Flips between the two fields; the eye's picture becomes "睁眼" when the password is shown.
    void openEye();
    // The text of the field that is shown.
    QString text() const;
    QLineEdit* shownField() const;
    bool bothEmpty() const;
    void setBothTexts(const QString& text);
    // The field takes `field`, the eye button `eye`.
    void setGeometry(const QRect& field, const QRect& eye);

private:
    QLineEdit* m_secure;
    QLineEdit* m_plain;
    QPushButton* m_eye;
    bool m_open = false;
};
