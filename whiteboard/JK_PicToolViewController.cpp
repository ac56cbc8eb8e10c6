/*
 * Builds a column of three text buttons and reports which one was clicked. Each button carries its
 * position as a "tag" property, and buttonClick passes that number to picToolSelect.
 */
#include "whiteboard/JK_PicToolViewController.h"

#include "platform/WidgetStyle.h"

#include <QPushButton>
#include <QVariant>
#include <QWidget>

JK_PicToolViewController::JK_PicToolViewController(QObject* parent) : BaseViewController(parent) {
}

void JK_PicToolViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    QWidget* root = view();
    root->setAutoFillBackground(false);
    root->setAccessibleName(QStringLiteral("选择图片"));
    root->resize(150, 120);
    // The order here fixes the reported numbers, since the array index becomes the tag.
    const QString titles[] = {QStringLiteral("截图到桌面"), QStringLiteral("截图到白板"),
                              QStringLiteral("选择图片")};
    QPushButton* buttons[3];
    for (int tag = 0; tag < 3; ++tag) {
        auto* button = new QPushButton(titles[tag], root);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty("tag", tag);
        WidgetStyle::set(button, QStringLiteral("color"), QStringLiteral("#FFFFFF"));
        WidgetStyle::set(button, QStringLiteral("font-size"), QStringLiteral("14px"));
        WidgetStyle::set(button, QStringLiteral("border"), QStringLiteral("none"));
        WidgetStyle::set(button, QStringLiteral("text-align"), QStringLiteral("center"));
        // Rows start at 10, 44 and 78, so the last ends at 108 within the height of 120.
        button->setGeometry(10, 10 + tag * 34, 130, 30);
        connect(button, &QPushButton::clicked, this, [this, button] { buttonClick(button); });
        buttons[tag] = button;
    }
    m_button1 = buttons[0];
    m_button2 = buttons[1];
    m_button3 = buttons[2];
}

void JK_PicToolViewController::buttonClick(QPushButton* button) {
    // The callback is looked up at click time, so it may be set after the view has loaded; without
    // one a click does nothing.
    if (button && picToolSelect) {
        picToolSelect(button->property("tag").toLongLong());
    }
}
