/*
 * Shows one class as a flat, checkable button whose check mirrors the model's selection. setModel
 * stores the class at once but leaves the drawing to fillNow on the next pass of the event loop,
 * while a press goes through click to the stored callback. The hidden label keeps the same name
 * and colour as the button.
 */
#include "schedule/JK_AllScheduleRIghtCollectionViewItem.h"

#include "core/WidgetFactory.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

JK_AllScheduleRIghtCollectionViewItem::JK_AllScheduleRIghtCollectionViewItem(QWidget* parent)
    : QWidget(parent) {
    classNameLabel = WidgetFactory::label(this, QString(), 14, QStringLiteral("#666666"));
    setCursor(Qt::PointingHandCursor);
    // The item is the button: it shows the class's name, so that it is read once.
    classNameLabel->hide();
    m_button = new QPushButton(this);
    m_button->setFlat(true);
    m_button->setCheckable(true);
    m_button->setCursor(Qt::PointingHandCursor);
    paintButton();
    // Any press toggles the check (hand, keyboard or an assistive tool's toggle): it chooses the
    // class; checked follows the class's selection, not the press.
    connect(m_button, &QPushButton::toggled, this, [this] {
        click();
        // The button has already flipped its own check by now. Signals are blocked while it is put
        // back, or the correction would fire toggled again and report the class twice.
        const QSignalBlocker quiet(m_button);
        m_button->setChecked(m_model && m_model->isSelect());
    });
}

void JK_AllScheduleRIghtCollectionViewItem::paintButton() {
    const bool chosen = m_model && m_model->isSelect();
    m_button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; "
                       "padding-left: 40px; font-size: 14px; color: %1; }")
            .arg(chosen ? QStringLiteral("#4DC975") : QStringLiteral("#666666")));
}

// Several calls before the event loop runs share one fill: setting A and then B draws only B. A
// click in between already reports B, since click reads m_model directly.
void JK_AllScheduleRIghtCollectionViewItem::setModel(const JK_MyClassModel::Ref& model) {
    m_model = model;
    if (!m_fillQueued) {
        m_fillQueued = true;
        QTimer::singleShot(0, this, [this] { fillNow(); });
    }
}

// Does nothing unless a fill is queued. A direct call after setModel draws at once, and the
// timer's later call then finds the flag cleared and returns.
void JK_AllScheduleRIghtCollectionViewItem::fillNow() {
    if (!m_fillQueued) {
        return;
    }
    m_fillQueued = false;
    classNameLabel->setText(m_model ? m_model->name() : QString());
    classNameLabel->setAccessibleName(classNameLabel->text());
    m_button->setText(classNameLabel->text());
    {
        // Without the blocker, filling in a chosen class would count as a press and call the click
        // callback.
        const QSignalBlocker quiet(m_button);
        m_button->setChecked(m_model && m_model->isSelect());
    }
    m_button->setEnabled(bool(m_model));
    paintButton();
    classNameLabel->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(m_model && m_model->isSelect() ? QStringLiteral("#4DC975") : QStringLiteral("#666666")));
}

void JK_AllScheduleRIghtCollectionViewItem::click() {
    if (m_model && m_clickBlock) {
        m_clickBlock(m_model);
    }
}

void JK_AllScheduleRIghtCollectionViewItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    classNameLabel->setGeometry(40, 0, width() - 50, height());
    m_button->setGeometry(rect());
}
