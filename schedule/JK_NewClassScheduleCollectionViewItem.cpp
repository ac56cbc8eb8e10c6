/*
 * Gives one style of LessonCardView its geometry: the constructor hands the base class a variant,
 * styles the pictures the base has made, then sizes the card and places its parts. The parts at
 * the right edge and the bottom strip follow the card's current size; the others stand at fixed
 * positions.
 */
#include "schedule/JK_NewClassScheduleCollectionViewItem.h"

#include "core/NSColor.h"
#include "core/RoundImageView.h"
#include "core/WidgetFactory.h"
#include "schedule/ElidedLabel.h"
#include "schedule/ScheduleImageView.h"

#include <QLabel>
#include <QPushButton>

namespace {

const LessonCardView::Variant kVariant{
    270,
    200,
    QStringLiteral("未开课"),
    QStringLiteral("未开课"),
    QStringLiteral("#999999"),
    QStringLiteral("未开课"),
    QStringLiteral("未开课"),
    true,
};

constexpr int kBottomHeight = 30;

} // namespace

JK_NewClassScheduleCollectionViewItem::JK_NewClassScheduleCollectionViewItem(QWidget* parent)
    : LessonCardView(kVariant, parent) {
    headerImageV->setCornerRadius(5);
    // Half of the 30-pixel side set in layoutCard(), which makes the picture a circle; change the
    // two together.
    teacherHeaderImageV->setCornerRadius(15);
    teacherHeaderImageV->setBorder(NSColor::colorWithHexString(QStringLiteral("#4DC975")), 1);
    WidgetFactory::setPixelSize(classNameLabel, 17);
    // The size comes first because layoutCard() reads width() and height().
    resize(kSize);
    layoutCard();
}

void JK_NewClassScheduleCollectionViewItem::layoutCard() {
    const int w = width();
    const int teacherLeft = teacherNameLabelLeftConstant();
    headerImageV->setGeometry(10, 10, 176, 100);
    pangtingImageV->setGeometry(10, 10, 64, 24);
    pangtingImageV->raise();
    classNameLabel->setGeometry(200, 12, w - 210, 26);
    linshikeImageV->setGeometry(200, 48, 60, 22);
    teacherHeaderImageV->setGeometry(teacherLeft, 44, 30, 30);
    // At least 40 wide: on a 500-wide card a teacherLeft of 270 gives 182, and the floor takes
    // over above 412.
    teacherNameLabel->setGeometry(teacherLeft + 38, 47, qMax(40, w - teacherLeft - 48), 24);
    timeImageV->setGeometry(200, 88, 16, 16);
    timeLabel->setGeometry(222, 82, 150, 28);
    enterLabel->setGeometry(w - 116, 80, 100, 32);
    ScheduleImageView::setButtonImage(enterLabel, ScheduleImageView::buttonImageName(enterLabel));
    qiandaoImageV->setGeometry(w - 70, 10, 60, 60);
    bottomV->setGeometry(0, height() - kBottomHeight, w, kBottomHeight);
    bottomTimeLabel->setGeometry(12, 0, w / 2, kBottomHeight);
    bottomTypeLabel->setGeometry(w / 2, 0, w / 2 - 12, kBottomHeight);
}
