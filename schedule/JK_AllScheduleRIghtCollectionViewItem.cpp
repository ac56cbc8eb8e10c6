#include "schedule/JK_AllScheduleRIghtCollectionViewItem.h"

#include "core/WidgetFactory.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

JK_AllScheduleRIghtCollectionViewItem::JK_AllScheduleRIghtCollectionViewItem(QWidget* parent)
    : QWidget(parent) {
    classNameLabel = WidgetFactory::label(this, QString(), 14, QStringLiteral("#666666"));
    setCursor(Qt::PointingHandCursor);
}

void JK_AllScheduleRIghtCollectionViewItem::setModel(const JK_MyClassModel::Ref& model) {
    m_model = model;
    if (!m_fillQueued) {
        m_fillQueued = true;
        QTimer::singleShot(0, this, [this] { fillNow(); });
    }
}

void JK_AllScheduleRIghtCollectionViewItem::fillNow() {
    if (!m_fillQueued) {
        return;
    }
    m_fillQueued = false;
    classNameLabel->setText(m_model ? m_model->name() : QString());
    classNameLabel->setAccessibleName(classNameLabel->text());
    classNameLabel->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(m_model && m_model->isSelect() ? QStringLiteral("#4DC975") : QStringLiteral("#666666")));
}

void JK_AllScheduleRIghtCollectionViewItem::click() {
    if (m_model && m_clickBlock) {
        m_clickBlock(m_model);
    }
}

void JK_AllScheduleRIghtCollectionViewItem::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        click();
    }
}

void JK_AllScheduleRIghtCollectionViewItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    classNameLabel->setGeometry(40, 0, width() - 50, height());
}
