/*
 * Lays out one child as a clickable tile, placing its parts by arithmetic rather than with a Qt
 * layout. setModel fills the parts and picks the picture's size; layoutTile turns that size and
 * the current width into positions, so it runs after a new model and after a resize. A click hands
 * the stored copy of the model to selectStuAction.
 */
#include "home/JK_SelectStuView.h"

#include "core/NSColor.h"
#include "core/NSImage.h"
#include "core/RoundImageView.h"
#include "core/WidgetFactory.h"
#include "platform/JsonMapper.h"
#include "platform/WidgetStyle.h"

#include <QLabel>
#include <QPushButton>

JK_SelectStuView::JK_SelectStuView(QWidget* parent) : QWidget(parent) {
    m_headerImageV = new RoundImageView(this);
    m_headerImageV->setBorder(NSColor::colorWithHexString(QStringLiteral("#4DC975")), 2);
    m_selectImageV = new QLabel(this);
    m_selectImageV->setPixmap(NSImage::imageNamed(QStringLiteral("孩子选中")));
    m_selectImageV->hide();
    m_nameLabel = WidgetFactory::label(this, QString(), 16, QStringLiteral("#333333"), Qt::AlignCenter);
    m_sexImageV = new QLabel(this);
    m_clickButton = new QPushButton(this);
    m_clickButton->setFlat(true);
    m_clickButton->setCursor(Qt::PointingHandCursor);
    WidgetStyle::set(m_clickButton, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(m_clickButton, QStringLiteral("background"), QStringLiteral("transparent"));
    connect(m_clickButton, &QPushButton::clicked, this, &JK_SelectStuView::selectClick);
}

void JK_SelectStuView::setModel(const GHLoginStudentListsModel& model) {
    m_selectModel = model;
    m_headerImageV->setImageUrl(model.headPic(), NSImage::imageNamed(QStringLiteral("Student_Default")));
    m_nameLabel->setText(model.name());
    m_male = JsonMapper::integerValueOfText(model.sex()) == 1;
    m_sexImageV->setPixmap(NSImage::imageNamed(m_male ? QStringLiteral("男生") : QStringLiteral("女生")));
    const bool chosen = model.isSelect();
    m_pictureSize = chosen ? 120 : 100;
    // The radius is half the side in both cases, so the picture stays a circle. layoutTile reads
    // m_pictureSize and the name, so it has to come after both are set.
    m_headerImageV->setCornerRadius(chosen ? 60 : 50);
    m_selectImageV->setVisible(chosen);
    m_clickButton->setAccessibleName(model.name().isEmpty() ? QStringLiteral("选择孩子") : model.name());
    m_clickButton->setAccessibleDescription(chosen ? QStringLiteral("已选中") : QStringLiteral("未选中"));
    layoutTile();
}

void JK_SelectStuView::selectClick() {
    if (selectStuAction) {
        selectStuAction(m_selectModel);
    }
}

void JK_SelectStuView::resizeEvent(QResizeEvent*) {
    layoutTile();
}

void JK_SelectStuView::layoutTile() {
    const int w = width();
    // Both sizes share one centre line: side 120 gives top 10, side 100 gives top 20, and either
    // way the centre is at 70.
    const int top = 10 + (120 - m_pictureSize) / 2;
    m_headerImageV->setGeometry((w - m_pictureSize) / 2, top, m_pictureSize, m_pictureSize);
    m_selectImageV->setGeometry((w + m_pictureSize) / 2 - 26, top + m_pictureSize - 28, 28, 28);
    const int nameWidth = qMin(w - 30, m_nameLabel->fontMetrics().horizontalAdvance(m_nameLabel->text()) + 8);
    // The 20 is a gap of 4 plus the 16 wide icon, so name and icon are centred together. At width
    // 280 with a nameWidth of 60, the row is 80 wide, the name starts at 100 and the icon at 164.
    const int rowWidth = nameWidth + 20;
    m_nameLabel->setGeometry((w - rowWidth) / 2, 150, nameWidth, 26);
    m_sexImageV->setGeometry((w - rowWidth) / 2 + nameWidth + 4, 155, 16, 16);
    m_clickButton->setGeometry(rect());
    // The button covers the whole tile and must lie on top, or the picture and labels would cover
    // it.
    m_clickButton->raise();
}
