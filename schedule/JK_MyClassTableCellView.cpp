/*
 * Draws one class as a framed row and reports clicks on it through a callback. setModel copies the
 * class's values into the labels, the picture and the frame, so a later change to the shared
 * record shows only after setModel runs again. A transparent button laid over the row takes the
 * clicks and passes on the record that was set last.
 */
#include "schedule/JK_MyClassTableCellView.h"

#include "core/WidgetFactory.h"
#include "schedule/ScheduleImageView.h"

#include <QLabel>
#include <QPushButton>

JK_MyClassTableCellView::JK_MyClassTableCellView(QWidget* parent) : QWidget(parent) {
    backView = new QWidget(this);
    backView->setObjectName(QStringLiteral("classRow"));
    backView->setAttribute(Qt::WA_StyledBackground);
    headerImageV = new ScheduleImageView(backView);
    classNameLabe = WidgetFactory::label(backView, QString(), 16);
    idLabel = WidgetFactory::label(backView, QString(), 12, QStringLiteral("#FFFFFF"), Qt::AlignCenter);
    idLabel->setStyleSheet(QStringLiteral("background: #75E2A9; border-radius: 9px; color: white;"));
    button = new QPushButton(backView);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    connect(button, &QPushButton::clicked, this, &JK_MyClassTableCellView::clickBtn);
}

// Accepts a null class: the texts become empty, the frame is the unselected one, and clickBtn then
// reports nothing.
void JK_MyClassTableCellView::setModel(const JK_MyClassModel::Ref& model) {
    m_model = model;
    const bool selected = model && model->isSelect();
    classNameLabe->setText(model ? model->name() : QString());
    idLabel->setText(model ? QStringLiteral("ID:%1").arg(model->id()) : QString());
    button->setAccessibleName(classNameLabe->text());
    headerImageV->setImageNamed(model && model->status() == 2 ? QStringLiteral("长假中")
                                                              : QStringLiteral("组 7"));
    backView->setStyleSheet(
        QStringLiteral("QWidget#classRow { background: %1; border: 1px solid %2; border-radius: 2px; }")
            .arg(selected ? QStringLiteral("#F6F6F6") : QStringLiteral("#FFFFFF"),
                 selected ? QStringLiteral("#4DC975") : QStringLiteral("#EBEBEB")));
}

void JK_MyClassTableCellView::clickBtn() {
    if (m_clickAction && m_model) {
        m_clickAction(m_model);
    }
}

void JK_MyClassTableCellView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Leaves 5 pixels free above and below, so neighbouring rows are 10 apart; a row of 120 has a
    // frame 110 high. In a row 300 wide the name gets 196 pixels and the id is capped at 140.
    backView->setGeometry(0, 5, width(), height() - 10);
    headerImageV->setGeometry(14, 20, 64, 64);
    classNameLabe->setGeometry(92, 22, width() - 104, 26);
    idLabel->setGeometry(92, 58, qMin(140, width() - 104), 19);
    button->setGeometry(backView->rect());
    // Keeps the button above the picture and the labels, so that a click anywhere inside the frame
    // reaches it.
    button->raise();
}
