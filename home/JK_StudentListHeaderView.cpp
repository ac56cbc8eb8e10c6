/*
 * Shows the caption of one section of the child list: the label is made once, setSection gives it
 * text and colour, and each resize stretches it across the header.
 */
#include "home/JK_StudentListHeaderView.h"

#include "core/NSColor.h"
#include "core/WidgetFactory.h"

#include <QLabel>

JK_StudentListHeaderView::JK_StudentListHeaderView(QWidget* parent) : QWidget(parent) {
    m_titleLabel = WidgetFactory::label(this, QString(), 16);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    resize(400, kHeight);
}

void JK_StudentListHeaderView::setSection(qint64 section) {
    const bool current = section == 0;
    m_titleLabel->setText(current ? QStringLiteral("当前学生") : QStringLiteral("其他学生"));
    m_titleLabel->setAccessibleName(m_titleLabel->text());
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText, NSColor::colorWithHexString(current ? QStringLiteral("#4DC975")
                                                                               : QStringLiteral("#666666")));
    m_titleLabel->setPalette(palette);
}

void JK_StudentListHeaderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A margin of 4 px stays on both sides: in a header 720 px wide the label runs from 4 to 716.
    m_titleLabel->setGeometry(4, 0, width() - 8, height());
}
