/*
 * Builds the home window's left column from fixed coordinates: the child's picture and name under
 * one transparent button, then three entry rows made by makeEntry. The column has no behaviour of
 * its own: it leaves its buttons unconnected, and the home window connects them and fills in the
 * child's picture and name. An entry's look comes from the static paint, called once at
 * construction and again by the home window whenever the selected page changes.
 */
#include "home/JK_HomeLeftTabView.h"

#include "core/BaseView.h"
#include "core/NSColor.h"
#include "core/NSImage.h"
#include "core/RoundImageView.h"
#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"

#include <QLabel>
#include <QPushButton>

JK_HomeLeftTabView::JK_HomeLeftTabView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("leftTabView"));
    currentStudentHeaderView = new RoundImageView(this);
    currentStudentHeaderView->setGeometry(35, 24, 60, 60);
    currentStudentNameLabel =
        WidgetFactory::label(this, QString(), 14, QStringLiteral("#333333"), Qt::AlignCenter);
    currentStudentNameLabel->setGeometry(5, 90, 120, 22);
    switchChildButton = new QPushButton(this);
    switchChildButton->setFlat(true);
    switchChildButton->setCursor(Qt::PointingHandCursor);
    switchChildButton->setAccessibleName(QStringLiteral("切换孩子"));
    switchChildButton->setToolTip(switchChildButton->accessibleName());
    WidgetStyle::set(switchChildButton, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(switchChildButton, QStringLiteral("background"), QStringLiteral("transparent"));
    // Covers the picture (y 24 to 84) and the name (y 90 to 112) with one click area from y 20 to
    // 114. It was created after both, so it lies above them and takes their clicks.
    switchChildButton->setGeometry(5, 20, 120, 94);

    // The tops step by 44, the height of a row, so the entries touch without gap or overlap.
    schedule = makeEntry(QStringLiteral("我的课表"), QStringLiteral("课表"), 136);
    myClass = makeEntry(QStringLiteral("我的班级"), QStringLiteral("班级管理"), 180);
    question = makeEntry(QStringLiteral("常见问题"), QStringLiteral("常见问题"), 224);
}

JK_HomeLeftTabView::Entry JK_HomeLeftTabView::makeEntry(const QString& title, const QString& image, int top) {
    Entry e;
    e.backView = new BaseView(this);
    e.backView->setGeometry(0, top, kWidth, 44);
    e.imageView = new QLabel(e.backView);
    e.imageView->setGeometry(22, 12, 20, 20);
    e.label = WidgetFactory::label(e.backView, title, 14);
    e.label->setGeometry(50, 10, 76, 24);
    e.button = new QPushButton(e.backView);
    e.button->setFlat(true);
    e.button->setCursor(Qt::PointingHandCursor);
    e.button->setAccessibleName(title);
    WidgetStyle::set(e.button, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(e.button, QStringLiteral("background"), QStringLiteral("transparent"));
    // Spans the whole row and is the row's last child, so a click on the icon or caption reaches
    // the button.
    e.button->setGeometry(0, 0, kWidth, 44);
    paint(e, QStringLiteral("#FFFFFF"), image, QStringLiteral("#333333"));
    return e;
}

void JK_HomeLeftTabView::paint(const Entry& entry, const QString& background, const QString& image,
                               const QString& caption) {
    entry.backView->setColor(NSColor::colorWithHexString(background));
    entry.imageView->setPixmap(NSImage::imageNamed(image));
    QPalette palette = entry.label->palette();
    palette.setColor(QPalette::WindowText, NSColor::colorWithHexString(caption));
    entry.label->setPalette(palette);
    // The selected state is read from the exact text "#EEEEEE"; "#eeeeee" would give the same grey
    // but no selected description.
    entry.button->setAccessibleDescription(background == QLatin1String("#EEEEEE") ? QStringLiteral("已选中")
                                                                                  : QString());
}
