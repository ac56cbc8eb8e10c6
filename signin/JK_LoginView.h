#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class BaseView;
class PasswordFieldPair;

// The sign-in form, built in code: a 420 × 520 panel centred in the main window with the top picture,
// the phone box (area code, phone, saved accounts), the password box, the two ticks, the sign-in
// button and the registration and password links; the close control sits at the window's corner.
// Frames inside the panel follow the form's design, whose origin is the panel's lower left.
class JK_LoginView : public QWidget {
    Q_OBJECT
public:
    explicit JK_LoginView(QWidget* parent = nullptr);

    static constexpr int kFormWidth = 420;
    static constexpr int kFormHeight = 520;

    QWidget* formView() const { return m_formView; }
    // A frame of the form's design (origin at the panel's lower left) in the panel's coordinates.
    QRect formFrame(qreal x, qreal y, qreal width, qreal height) const;

    QLabel* topImageView = nullptr;
    QLabel* titleLabel = nullptr;
    BaseView* view1 = nullptr;
    BaseView* view2 = nullptr;
    BaseView* lineView = nullptr;
    QLabel* areaCodeLabel = nullptr;
    QPushButton* areaCodeButton = nullptr;
    QLineEdit* phoneTF = nullptr;
    QPushButton* historyButton = nullptr;
    PasswordFieldPair* password = nullptr;
    QLabel* rememberImageView = nullptr;
    QPushButton* rememberButton = nullptr;
    QLabel* autoImageView = nullptr;
    QPushButton* autoButton = nullptr;
    QPushButton* loginBtn = nullptr;
    QPushButton* registerButton = nullptr;
    QPushButton* forgotButton = nullptr;
    QPushButton* closeButton = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* tickButton(const QString& text, QLabel** image);
    QWidget* m_formView;
};
