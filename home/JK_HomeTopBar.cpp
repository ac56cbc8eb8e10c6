/*
 * Builds the home window's top bar and places its parts. The constructor creates the widgets
 * without positions, and resizeEvent sets every geometry, measuring the logo from the left edge
 * and the account area and window controls from the right. The buttons are left unconnected; the
 * home window wires them and fills in the picture and phone number.
 */
#include "home/JK_HomeTopBar.h"

#include "core/BaseView.h"
#include "core/NSImage.h"
#include "core/RoundImageView.h"
#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"

#include <QLabel>
#include <QPushButton>

JK_HomeTopBar::JK_HomeTopBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("homeTopBar"));
    WidgetStyle::set(this, QStringLiteral("background-color"), QStringLiteral("white"));
    m_logo = new QLabel(this);
    m_logo->setPixmap(NSImage::imageNamed(QStringLiteral("首页标志")));
    topHeaderImageV = new RoundImageView(this);
    topHeaderImageV->setCornerRadius(15);
    topPhoneLabel = WidgetFactory::label(this, QString(), 14, QStringLiteral("#333333"));
    m_arrow = new QLabel(this);
    m_arrow->setPixmap(NSImage::imageNamed(QStringLiteral("下拉")));
    accountButton = new QPushButton(this);
    accountButton->setFlat(true);
    accountButton->setCursor(Qt::PointingHandCursor);
    accountButton->setAccessibleName(QStringLiteral("账号设置"));
    accountButton->setToolTip(accountButton->accessibleName());
    WidgetStyle::set(accountButton, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(accountButton, QStringLiteral("background"), QStringLiteral("transparent"));
    shortLineView = new BaseView(this);
    bottomLineView = new BaseView(this);
    minimiseButton = WidgetFactory::imageButton(this, QStringLiteral("最小化"), QStringLiteral("最小化"));
    zoomButton = WidgetFactory::imageButton(this, QStringLiteral("最大化"), QStringLiteral("最大化"));
    closeButton = WidgetFactory::imageButton(this, QStringLiteral("关闭"), QStringLiteral("关闭"));
}

void JK_HomeTopBar::resizeEvent(QResizeEvent*) {
    const int w = width();
    m_logo->setGeometry(16, 10, 130, 30);
    // The three controls are 28 wide and 32 apart, leaving gaps of 4: at width 1200 they start at
    // 1160, 1128 and 1096.
    closeButton->setGeometry(w - 40, 11, 28, 28);
    zoomButton->setGeometry(w - 72, 11, 28, 28);
    minimiseButton->setGeometry(w - 104, 11, 28, 28);
    shortLineView->setGeometry(w - 116, 15, 1, 20);
    topHeaderImageV->setGeometry(w - 316, 10, 30, 30);
    topPhoneLabel->setGeometry(w - 278, 10, 130, 30);
    m_arrow->setGeometry(w - 142, 22, 10, 6);
    // One transparent button covers picture, phone number and arrow. At width 1200 it runs from
    // 880 to 1076, around the picture at 884 and the arrow ending at 1068, and stops before the
    // short line at 1084.
    accountButton->setGeometry(w - 320, 5, 196, 40);
    accountButton->raise();
    bottomLineView->setGeometry(0, kHeight - 1, w, 1);
}
