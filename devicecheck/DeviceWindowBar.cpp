/*
 * Draws the strip and keeps its children in place: each resize puts the title at the left and
 * counts the three buttons back from the right edge. Their clicks are not connected here; users of
 * the bar reach them through the accessors.
 */
#include "devicecheck/DeviceWindowBar.h"

#include "core/NSColor.h"
#include "core/WidgetFactory.h"
#include "devicecheck/DeviceCheckStyle.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

DeviceWindowBar::DeviceWindowBar(const QString& title, QWidget* parent) : QWidget(parent) {
    m_title = DeviceCheckStyle::title(this, title);
    m_minimise = WidgetFactory::imageButton(this, QStringLiteral("最小化"), QStringLiteral("最小化"));
    m_zoom = WidgetFactory::imageButton(this, QStringLiteral("最大化"), QStringLiteral("最大化"));
    m_close = WidgetFactory::imageButton(this, QStringLiteral("关闭"), QStringLiteral("关闭"));
    resize(parent ? parent->width() : 600, kHeight);
}

void DeviceWindowBar::resizeEvent(QResizeEvent*) {
    m_title->setGeometry(24, 0, width() / 2, kHeight);
    // At a width of 600 the buttons start at 556, 524 and 492, each 11 from the top, with 4 pixels
    // between them.
    const int top = (kHeight - 28) / 2;
    m_close->setGeometry(width() - 16 - 28, top, 28, 28);
    m_zoom->setGeometry(width() - 16 - 2 * 28 - 4, top, 28, 28);
    m_minimise->setGeometry(width() - 16 - 3 * 28 - 8, top, 28, 28);
}

void DeviceWindowBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(0, height() - 1, width(), 1, NSColor::colorWithHexString(QStringLiteral("#EEEEEE")));
}
