/*
 * Builds the whole sign-in form once in the constructor and afterwards only moves it. The controls
 * sit on a fixed-size panel, and the close button belongs to the outer widget, so resizing shifts
 * two things and leaves the rest alone. Nothing is connected here: the controls are public
 * members, and the view controller attaches the actions, texts and tick pictures.
 */
#include "signin/JK_LoginView.h"

#include "core/BaseView.h"
#include "core/NSImage.h"
#include "core/WidgetFactory.h"
#include "platform/AccessibleCheckBox.h"
#include "platform/WidgetStyle.h"
#include "signin/PasswordFieldPair.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

JK_LoginView::JK_LoginView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loginView"));
    m_formView = new QWidget(this);
    m_formView->setObjectName(QStringLiteral("loginForm"));
    m_formView->resize(kFormWidth, kFormHeight);

    topImageView = new QLabel(m_formView);
    topImageView->setPixmap(NSImage::imageNamed(QStringLiteral("登录顶部图")));
    topImageView->setAlignment(Qt::AlignCenter);
    topImageView->setGeometry(110, 24, 200, 60);
    titleLabel = WidgetFactory::label(m_formView, QStringLiteral("手机号登录"), 20, QStringLiteral("#333333"),
                                      Qt::AlignCenter);
    titleLabel->setGeometry(50, 112, 320, 32);

    // The two boxes use the design's lower-left origin while the other children of the panel use
    // ordinary top-left coordinates. A design y of 244 with height 40 gives a top of 520 - 244 -
    // 40 = 236; the password box at 188 lands at 292, just above the ticks at 346.
    view1 = WidgetFactory::fieldBox(m_formView);
    view1->setGeometry(formFrame(50, 244, 320, 40));
    areaCodeLabel =
        WidgetFactory::label(view1, QStringLiteral("+86"), 14, QStringLiteral("#333333"), Qt::AlignCenter);
    areaCodeLabel->setGeometry(6, 0, 50, 40);
    auto* arrow = new QLabel(view1);
    arrow->setPixmap(NSImage::imageNamed(QStringLiteral("下拉")));
    arrow->setGeometry(56, 17, 10, 6);
    // Created after the code label and the arrow so that it lies over both; being flat and
    // transparent it leaves them visible while taking the clicks for the full 74 pixels up to the
    // divider.
    areaCodeButton = new QPushButton(view1);
    areaCodeButton->setFlat(true);
    areaCodeButton->setCursor(Qt::PointingHandCursor);
    areaCodeButton->setAccessibleName(QStringLiteral("选择国家和地区区号"));
    areaCodeButton->setToolTip(areaCodeButton->accessibleName());
    WidgetStyle::set(areaCodeButton, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(areaCodeButton, QStringLiteral("background"), QStringLiteral("transparent"));
    areaCodeButton->setGeometry(0, 0, 74, 40);
    lineView = WidgetFactory::colourView(view1, QStringLiteral("#C5C5C5"));
    lineView->setGeometry(74, 10, 1, 20);
    phoneTF = WidgetFactory::textField(view1, QStringLiteral("请输入手机号"));
    phoneTF->setGeometry(86, 1, 194, 38);
    historyButton =
        WidgetFactory::imageButton(view1, QStringLiteral("下拉"), QStringLiteral("选择已保存的账号"));
    historyButton->setGeometry(282, 1, 36, 38);

    view2 = WidgetFactory::fieldBox(m_formView);
    view2->setGeometry(formFrame(50, 188, 320, 40));
    password = new PasswordFieldPair(view2, QStringLiteral("请输入密码"));
    password->setGeometry(QRect(12, 1, 268, 38), QRect(282, 1, 36, 38));

    rememberButton = tickButton(QStringLiteral("记住密码"), &rememberImageView);
    rememberButton->setGeometry(50, 346, 110, 22);
    autoButton = tickButton(QStringLiteral("自动登录"), &autoImageView);
    autoButton->setGeometry(260, 346, 110, 22);

    loginBtn = new QPushButton(QStringLiteral("登录"), m_formView);
    loginBtn->setCursor(Qt::PointingHandCursor);
    loginBtn->setAccessibleName(QStringLiteral("登录"));
    loginBtn->setGeometry(50, 390, 320, 40);

    registerButton = WidgetFactory::linkButton(m_formView, QStringLiteral("注册账号"), 13);
    registerButton->setGeometry(50, 446, 90, 22);
    WidgetStyle::set(registerButton, QStringLiteral("text-align"), QStringLiteral("left"));
    forgotButton =
        WidgetFactory::linkButton(m_formView, QStringLiteral("忘记密码"), 13, QStringLiteral("#999999"));
    forgotButton->setGeometry(280, 446, 90, 22);
    WidgetStyle::set(forgotButton, QStringLiteral("text-align"), QStringLiteral("right"));

    closeButton = WidgetFactory::imageButton(this, QStringLiteral("关闭"), QStringLiteral("关闭"));
}

// The picture is handed back through the second parameter because the controller swaps it whenever
// the tick changes. The 22 pixel padding keeps the text clear of the 16 pixel picture, which
// ignores the mouse so that a click on it still reaches the button.
QPushButton* JK_LoginView::tickButton(const QString& text, QLabel** image) {
    auto* button = WidgetFactory::linkButton(m_formView, text, 13, QStringLiteral("#666666"));
    WidgetStyle::set(button, QStringLiteral("text-align"), QStringLiteral("left"));
    WidgetStyle::set(button, QStringLiteral("padding-left"), QStringLiteral("22px"));
    *image = new QLabel(button);
    (*image)->setAttribute(Qt::WA_TransparentForMouseEvents);
    (*image)->setGeometry(0, 3, 16, 16);
    (*image)->setPixmap(NSImage::imageNamed(QStringLiteral("圆角矩形 2")));
    AccessibleCheckBox::expose(button);
    return button;
}

QRect JK_LoginView::formFrame(qreal x, qreal y, qreal width, qreal height) const {
    return WidgetFactory::fromBottomLeft(kFormHeight, x, y, width, height);
}

// An 800 × 600 view puts the panel at (190, 40). In a view lower than the panel the vertical
// offset stops at 0, keeping the top of the form in sight. The close button stays 12 pixels from
// the top and right edges.
void JK_LoginView::resizeEvent(QResizeEvent*) {
    m_formView->move((width() - kFormWidth) / 2, qMax(0, (height() - kFormHeight) / 2));
    closeButton->setGeometry(width() - 40, 12, 28, 28);
}
