/*
 * Places the widgets inherited from LessonCardView by fixed offsets from the picture's lower edge
 * and the card's right and bottom edges. The constructor gives the base its variant, sets the size
 * and then runs the layout, which reads that size.
 */
#include "schedule/JK_ClassScheduleCollectionViewItem.h"

#include "core/RoundImageView.h"
#include "schedule/ElidedLabel.h"
#include "schedule/ScheduleImageView.h"

#include <QLabel>
#include <QPushButton>

namespace {

const LessonCardView::Variant kVariant{
    76,
    10,
    QStringLiteral("Home_ClassStatus_NOStart"),
    QStringLiteral("未开始"),
    QStringLiteral("#FF0000"),
    QStringLiteral("Home_ClassStatus_NOStart_1"),
    QStringLiteral("未开始"),
    false,
};

constexpr int kBottomHeight = 30;
constexpr int kPictureHeight = 140;

} // namespace

JK_ClassScheduleCollectionViewItem::JK_ClassScheduleCollectionViewItem(QWidget* parent)
    : LessonCardView(kVariant, parent) {
    resize(kSize);
    // Called here because a virtual call from the base constructor could not reach this override.
    layoutCard();
}

void JK_ClassScheduleCollectionViewItem::layoutCard() {
    const int w = width();
    const int teacherLeft = teacherNameLabelLeftConstant();
    headerImageV->setGeometry(1, 1, w - 2, kPictureHeight);
    pangtingImageV->setGeometry(8, 8, 64, 24);
    pangtingImageV->raise();
    classNameLabel->setGeometry(10, kPictureHeight + 8, w - 20, 26);
    linshikeImageV->setGeometry(10, kPictureHeight + 42, 60, 22);
    teacherHeaderImageV->setGeometry(teacherLeft, kPictureHeight + 39, 28, 28);
    // The name takes what is left beside the portrait, but at least 40 pixels: with teacherLeft 80
    // on a 250 wide card it gets 126.
    teacherNameLabel->setGeometry(teacherLeft + 34, kPictureHeight + 41, qMax(40, w - teacherLeft - 44), 24);
    timeImageV->setGeometry(10, kPictureHeight + 80, 16, 16);
    timeLabel->setGeometry(32, kPictureHeight + 74, 100, 28);
    enterLabel->setGeometry(w - 110, kPictureHeight + 72, 100, 32);
    // Set again under the button's current image name after its geometry has changed.
    ScheduleImageView::setButtonImage(enterLabel, ScheduleImageView::buttonImageName(enterLabel));
    qiandaoImageV->setGeometry(w - 70, kPictureHeight + 8, 60, 60);
    bottomV->setGeometry(1, height() - kBottomHeight - 1, w - 2, kBottomHeight);
    // At width 250 the time covers x 10 to 155 and the type 155 to 238, so they meet without
    // overlapping.
    bottomTimeLabel->setGeometry(10, 0, w / 2 + 20, kBottomHeight);
    bottomTypeLabel->setGeometry(w / 2 + 30, 0, w / 2 - 42, kBottomHeight);
}
