/*
 * Shows one section header as a coloured band with a single text label that follows the widget's
 * width.
 */
#include "signin/JK_SelectCountryHeaderView.h"

#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"

#include <QLabel>

JK_SelectCountryHeaderView::JK_SelectCountryHeaderView(QWidget* parent) : QWidget(parent) {
    WidgetStyle::set(this, QStringLiteral("background-color"), QStringLiteral("#F4F4F4"));
    m_titleLab = WidgetFactory::label(this, QString(), 12, QStringLiteral("#999999"));
}

void JK_SelectCountryHeaderView::setTitle(const QString& title) {
    m_titleLab->setText(title);
}

QString JK_SelectCountryHeaderView::title() const {
    return m_titleLab->text();
}

// The label keeps 12 pixels free on the left and right, so a 300-wide header gives it 276.
void JK_SelectCountryHeaderView::resizeEvent(QResizeEvent*) {
    m_titleLab->setGeometry(12, 0, width() - 24, height());
}
