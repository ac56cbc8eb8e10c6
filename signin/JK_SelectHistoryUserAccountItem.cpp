/*
 * Shows one saved account as two labels, a transparent button over them for choosing and a
 * separate button for deleting. setDic supplies the entry, which is kept whole, and both buttons
 * hand that same map to the callback the owner has set. A button whose callback is unset does
 * nothing.
 */
#include "signin/JK_SelectHistoryUserAccountItem.h"

#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

JK_SelectHistoryUserAccountItem::JK_SelectHistoryUserAccountItem(QWidget* parent) : QWidget(parent) {
    m_areacodeLabel = WidgetFactory::label(this, QString(), 14, QStringLiteral("#666666"));
    m_phoneLabel = WidgetFactory::label(this, QString(), 14);
    // Created after the labels, so it stacks above them and receives the clicks made on the texts.
    m_selectBtn = new QPushButton(this);
    m_selectBtn->setFlat(true);
    m_selectBtn->setCursor(Qt::PointingHandCursor);
    WidgetStyle::set(m_selectBtn, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(m_selectBtn, QStringLiteral("background"), QStringLiteral("transparent"));
    connect(m_selectBtn, &QPushButton::clicked, this, &JK_SelectHistoryUserAccountItem::clickAction);
    m_deleteBtn = WidgetFactory::imageButton(this, QStringLiteral("删除"), QStringLiteral("删除此账号"));
    connect(m_deleteBtn, &QPushButton::clicked, this, &JK_SelectHistoryUserAccountItem::deleteClick);
}

void JK_SelectHistoryUserAccountItem::setDic(const QVariantMap& entry) {
    // With this as the context, the pending fill is dropped if the row is destroyed first. Until
    // the first fill runs, a click hands over an empty map.
    QTimer::singleShot(0, this, [this, entry] {
        const QString area = entry.value(QStringLiteral("areaCode")).toString();
        const QString phone = entry.value(QStringLiteral("phone")).toString();
        m_areacodeLabel->setText(area);
        m_phoneLabel->setText(phone);
        m_selectBtn->setAccessibleName(area + QLatin1Char(' ') + phone);
        m_deleteBtn->setAccessibleName(QStringLiteral("删除账号 %1").arg(phone));
        m_dataSource = entry;
    });
}

void JK_SelectHistoryUserAccountItem::clickAction() {
    if (selectAction) {
        selectAction(m_dataSource);
    }
}

void JK_SelectHistoryUserAccountItem::deleteClick() {
    if (deleteAction) {
        deleteAction(m_dataSource);
    }
}

void JK_SelectHistoryUserAccountItem::resizeEvent(QResizeEvent*) {
    m_areacodeLabel->setGeometry(12, 0, 56, height());
    m_phoneLabel->setGeometry(70, 0, width() - 110, height());
    // At a width of 300 this button covers 0 to 264 and the delete button starts at 266, so their
    // areas do not overlap.
    m_selectBtn->setGeometry(0, 0, width() - 36, height());
    m_deleteBtn->setGeometry(width() - 34, 0, 30, height());
}
