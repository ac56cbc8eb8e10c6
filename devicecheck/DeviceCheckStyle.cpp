/*
 * Builds the shared device-check controls by giving plain Qt widgets a fixed look, and keeps no
 * state between calls. Each control is handed the caller's widget as its parent. Pictures are
 * looked up by name and then go into a style sheet as a path or onto a button as an icon. A toggle
 * needs a further step after it is built: its picture changes only in showToggle(), so callers go
 * through that for later changes of state.
 */
#include "devicecheck/DeviceCheckStyle.h"

#include "core/BaseView.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/NSImage.h"
#include "core/NSView.h"
#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSlider>

QComboBox* DeviceCheckStyle::popup(QWidget* parent, const QString& purpose, const QString& backgroundHex) {
    auto* box = new QComboBox(parent);
    box->setAccessibleName(purpose);
    box->setCursor(Qt::PointingHandCursor);
    // A list view of its own, so that the entries take the style sheet's height.
    box->setView(new QListView(box));
    WidgetFactory::setPixelSize(box, 14);
    const QString arrow = NSImage::resourcePath(QStringLiteral("下拉"));
    // The right padding of 28px equals the drop-down's width, so a long device name ends before
    // the arrow. One arg() call fills %1 and %2 in a single pass, so a percent sign in the
    // picture's path is not taken for a placeholder.
    box->setStyleSheet(
        QStringLiteral("QComboBox { background-color: %1; border: none; border-radius: 5px;"
                       " padding: 0 28px 0 12px; color: #333333; }"
                       "QComboBox:disabled { color: #999999; }"
                       "QComboBox::drop-down { border: none; width: 28px; }"
                       "QComboBox::down-arrow { image: url(%2); width: 10px; height: 6px; }"
                       "QComboBox QAbstractItemView { background: white; color: #333333;"
                       " selection-background-color: #E8F8EE; selection-color: #333333;"
                       " border: 1px solid #E5E5E5; outline: none; }"
                       "QComboBox QAbstractItemView::item { min-height: 28px; padding-left: 8px; }")
            .arg(backgroundHex, arrow));
    return box;
}

QSlider* DeviceCheckStyle::volumeSlider(QWidget* parent, const QString& purpose) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    // A new QSlider ends at 99; without this line a full volume of 100 would be cut to 99.
    slider->setRange(0, 100);
    slider->setAccessibleName(purpose);
    slider->setCursor(Qt::PointingHandCursor);
    const QString handle = NSImage::resourcePath(QStringLiteral("音量滑块"));
    // The negative margin lets the handle stand out of its groove: 7px above and 7px below the 4px
    // groove give 4 + 14 = 18px, the handle's height. If either height changes, the margin has to
    // follow.
    slider->setStyleSheet(
        QStringLiteral(
            "QSlider::groove:horizontal { height: 4px; background: #E5E5E5; border-radius: 2px; }"
            "QSlider::sub-page:horizontal { height: 4px; background: #4DC975; border-radius: 2px; }"
            "QSlider::handle:horizontal { image: url(%1); width: 18px; height: 18px;"
            " margin: -7px 0; }")
            .arg(handle));
    return slider;
}

QPushButton* DeviceCheckStyle::filledButton(QWidget* parent, const QString& title, const QString& colourHex,
                                            qreal radius, int fontSize) {
    auto* button = new QPushButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    NSButton::setTitleColor(button, Qt::white, NSColor::colorWithHexString(colourHex), title, radius,
                            fontSize);
    button->setAccessibleName(title);
    return button;
}

BaseView* DeviceCheckStyle::section(QWidget* parent) {
    auto* view = new BaseView(parent);
    NSView::setBorderColor(view, NSColor::colorWithHexString(QStringLiteral("#C5C5C5")), 1);
    WidgetStyle::set(view, QStringLiteral("border-radius"), QStringLiteral("6px"));
    WidgetStyle::set(view, QStringLiteral("background-color"), QStringLiteral("#FFFFFF"));
    return view;
}

BaseView* DeviceCheckStyle::grayPanel(QWidget* parent) {
    auto* view = new BaseView(parent);
    WidgetStyle::set(view, QStringLiteral("background-color"), QStringLiteral("#F5F6F7"));
    WidgetStyle::set(view, QStringLiteral("border-radius"), QStringLiteral("5px"));
    return view;
}

QPushButton* DeviceCheckStyle::toggle(QWidget* parent, const QString& title) {
    auto* button = WidgetFactory::linkButton(parent, title, 14, QStringLiteral("#333333"));
    button->setCheckable(true);
    button->setIconSize(QSize(16, 16));
    // Gives the button its off picture now, as no other line here sets an icon.
    showToggle(button, false);
    return button;
}

void DeviceCheckStyle::showToggle(QPushButton* toggle, bool on) {
    if (!toggle) {
        return;
    }
    // This emits toggled() when the state changes but never clicked(), so a clicked() handler can
    // call showToggle() without being entered again.
    toggle->setChecked(on);
    toggle->setIcon(
        QIcon(NSImage::imageNamed(on ? QStringLiteral("对勾 (2)") : QStringLiteral("圆角矩形 2"))));
}

QPixmap DeviceCheckStyle::picture(const QString& name, int size) {
    const QString path = NSImage::resourcePath(name);
    // An unknown name gives a null pixmap. QIcon does not enlarge raster pictures, so one smaller
    // than `size` comes back at its own size.
    return path.isEmpty() ? QPixmap() : QIcon(path).pixmap(size, size);
}

QLabel* DeviceCheckStyle::title(QWidget* parent, const QString& text, int pixelSize) {
    QLabel* label = WidgetFactory::label(parent, text, pixelSize, QStringLiteral("#333333"));
    // The font is changed as a copy and set back, which keeps the label's other font settings.
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}
