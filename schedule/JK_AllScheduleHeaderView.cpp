/*
 * Builds a rounded title button with a small picture laid over it and recolours both when the
 * chosen section changes. The owner passes the chosen index to setSelectSection, which compares it
 * with the header's own; a press goes the other way, handing that index to the stored callback. A
 * press alone changes no colour.
 */
#include "schedule/JK_AllScheduleHeaderView.h"

#include "core/WidgetFactory.h"
#include "schedule/ScheduleImageView.h"

#include <QPushButton>

JK_AllScheduleHeaderView::JK_AllScheduleHeaderView(const QString& title, int section, QWidget* parent)
    : QWidget(parent), m_section(section) {
    titleBtn = new QPushButton(title, this);
    titleBtn->setCursor(Qt::PointingHandCursor);
    WidgetFactory::setPixelSize(titleBtn, 15);
    connect(titleBtn, &QPushButton::clicked, this, &JK_AllScheduleHeaderView::clickTitleBtn);
    imageV = new ScheduleImageView(this);
    imageV->setImageNamed(QStringLiteral("课程白色"));
    // Starts as if section 0 were chosen, so header 0 begins green and the others grey until the
    // owner says otherwise.
    setSelectSection(0);
}

void JK_AllScheduleHeaderView::setSelectSection(int selectSection) {
    const bool chosen = selectSection == m_section;
    titleBtn->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 20px; background: %1; color: %2; }")
            .arg(chosen ? QStringLiteral("#A2D4A5") : QStringLiteral("#F3F3F3"),
                 chosen ? QStringLiteral("#FFFFFF") : QStringLiteral("#333333")));
    imageV->setImageNamed(chosen ? QStringLiteral("课程白色") : QStringLiteral("课程灰色"));
    imageV->setVisible(m_section == 0);
}

void JK_AllScheduleHeaderView::clickTitleBtn() {
    if (m_headerClick) {
        m_headerClick(m_section);
    }
}

// The button is 20 pixels narrower than the header; the picture is raised so the button can't
// cover it.
void JK_AllScheduleHeaderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    titleBtn->setGeometry(10, 8, width() - 20, 40);
    imageV->setGeometry(26, 20, 16, 16);
    imageV->raise();
}
