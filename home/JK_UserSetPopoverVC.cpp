/*
 * Builds a column of link buttons from a fixed list of tag and title pairs and turns a click into
 * a call of clickAction with that button's tag. The same list sizes the root widget and drives the
 * loop that fills it, so height and rows stay in step. The tag travels as a dynamic property on
 * the button, and both the click handler and the lookup read it back from there.
 */
#include "home/JK_UserSetPopoverVC.h"

#include "core/WidgetFactory.h"
#include "home/JK_CheckUpdateWindowController.h"
#include "platform/WidgetStyle.h"

#include <QPushButton>

JK_UserSetPopoverVC::JK_UserSetPopoverVC(QObject* parent) : BaseViewController(parent) {
}

// Menu order differs from tag order: WebSite (5) comes third and Version (2) last, so a tag can't
// serve as an index.
QList<QPair<int, QString>> JK_UserSetPopoverVC::entries() {
    return {{UserInfo, QStringLiteral("账号信息")},
            {DeviceTest, QStringLiteral("设备检测")},
            {WebSite, QStringLiteral("官方网站")},
            {SwitchAccount, QStringLiteral("切换账号")},
            {LogOut, QStringLiteral("退出登录")},
            {DeleteAccount, QStringLiteral("注销账号")},
            {Version, QStringLiteral("当前版本 V%1").arg(JK_CheckUpdateWindowController::currentVersion())}};
}

QWidget* JK_UserSetPopoverVC::makeView() {
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("userSetMenu"));
    // Seven rows of 36 plus 8 give 260: 4 pixels above the first row, where y starts, and 4 below
    // the last.
    root->resize(kWidth, kRowHeight * int(entries().size()) + 8);
    return root;
}

void JK_UserSetPopoverVC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    QWidget* root = view();
    int y = 4;
    for (const auto& [tag, title] : entries()) {
        const bool version = tag == Version;
        QPushButton* button = WidgetFactory::linkButton(
            root, title, version ? 12 : 14, version ? QStringLiteral("#999999") : QStringLiteral("#333333"));
        button->setProperty("tag", tag);
        WidgetStyle::set(button, QStringLiteral("text-align"), QStringLiteral("left"));
        WidgetStyle::set(button, QStringLiteral("padding-left"), QStringLiteral("20px"));
        button->setGeometry(0, y, kWidth, kRowHeight);
        connect(button, &QPushButton::clicked, this, [this, button] { alertClick(button); });
        m_buttons.append(button);
        y += kRowHeight;
    }
}

// Null for an unknown tag, and for any tag until viewDidLoad has filled the list.
QPushButton* JK_UserSetPopoverVC::buttonWithTag(int tag) const {
    for (QPushButton* b : m_buttons) {
        if (b->property("tag").toInt() == tag) {
            return b;
        }
    }
    return nullptr;
}

void JK_UserSetPopoverVC::alertClick(QPushButton* sender) {
    if (clickAction) {
        clickAction(sender->property("tag").toInt());
    }
}
