/*
 * Shows a name on the left and a dialling code on the right under one transparent button that
 * covers the row, so a click anywhere on it reaches selecItemClick(). That passes the stored entry
 * to the selectItemClick callback.
 */
#include "signin/JK_SelectCountryCollectionViewItem.h"

#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

JK_SelectCountryCollectionViewItem::JK_SelectCountryCollectionViewItem(QWidget* parent) : QWidget(parent) {
    m_countryNameLabel = WidgetFactory::label(this, QString(), 14);
    m_countryCodeLabel = WidgetFactory::label(this, QString(), 14, QStringLiteral("#999999"),
                                              Qt::AlignRight | Qt::AlignVCenter);
    m_clickBtn = new QPushButton(this);
    m_clickBtn->setFlat(true);
    m_clickBtn->setCursor(Qt::PointingHandCursor);
    WidgetStyle::set(m_clickBtn, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(m_clickBtn, QStringLiteral("background"), QStringLiteral("transparent"));
    connect(m_clickBtn, &QPushButton::clicked, this, &JK_SelectCountryCollectionViewItem::selecItemClick);
}

void JK_SelectCountryCollectionViewItem::setSelectModel(const AreaModel& model) {
    // The entry is captured by value because the caller's reference may be gone by then. Deleting
    // the row first cancels the call. Until it runs, m_hasModel is false and clicks are ignored.
    QTimer::singleShot(0, this, [this, model] {
        // An empty chinese_name falls back to cname. A code of 86 becomes "+86"; an empty one
        // stays blank instead of a lone plus sign.
        const QString name = model.chinese_name().isEmpty() ? model.cname() : model.chinese_name();
        const QString code =
            model.phone_code().isEmpty() ? QString() : QStringLiteral("+%1").arg(model.phone_code());
        m_countryNameLabel->setText(name);
        m_countryCodeLabel->setText(code);
        m_clickBtn->setAccessibleName(code.isEmpty() ? name : name + QLatin1Char(' ') + code);
        m_selectModel = model;
        m_hasModel = true;
    });
}

void JK_SelectCountryCollectionViewItem::selecItemClick() {
    if (m_hasModel && selectItemClick) {
        selectItemClick(m_selectModel);
    }
}

void JK_SelectCountryCollectionViewItem::resizeEvent(QResizeEvent*) {
    m_countryNameLabel->setGeometry(12, 0, width() - 100, height());
    m_countryCodeLabel->setGeometry(width() - 92, 0, 80, height());
    m_clickBtn->setGeometry(rect());
    // Keeps the button above both labels so it receives the clicks.
    m_clickBtn->raise();
}
