/*
 * Builds ready-styled controls for windows laid out in code. Each control is created under the
 * given parent, which owns and deletes it; the returned pointer is for placing and connecting.
 * Font sizes go through setPixelSize and hex colours through NSColor, while most of the remaining
 * look is set one style property at a time with WidgetStyle. The builders place nothing
 * themselves.
 */
#include "core/WidgetFactory.h"

#include "core/BaseView.h"
#include "core/NSColor.h"
#include "core/NSImage.h"
#include "platform/WidgetStyle.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>

// Qt measures y downward from the top, so the top edge is the host height less y and the height:
// in a host 400 high, y 20 and height 30 give a top of 350.
QRect WidgetFactory::fromBottomLeft(int hostHeight, qreal x, qreal y, qreal width, qreal height) {
    return QRect(qRound(x), qRound(hostHeight - y - height), qRound(width), qRound(height));
}

void WidgetFactory::setPixelSize(QWidget* widget, int pixelSize) {
    // A copy of the current font is changed and set back, which keeps its family and weight.
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    widget->setFont(font);
}

QLabel* WidgetFactory::plainLabel(QWidget* parent, const QString& text) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText); // before the text: it is never laid out as rich text
    l->setText(text);
    return l;
}

QString WidgetFactory::plainToolTip(const QString& text) {
    // Conversion escapes the markup characters, so "<b>Ann</b>" shows its tags, and
    // WhiteSpaceNormal still lets long lines wrap. Other text is returned unchanged, as Qt already
    // shows it literally.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QLabel* WidgetFactory::label(QWidget* parent, const QString& text, int pixelSize, const QString& colorHex,
                             Qt::Alignment alignment) {
    QLabel* l = plainLabel(parent, text);
    setPixelSize(l, pixelSize);
    l->setAlignment(alignment);
    QPalette palette = l->palette();
    // WindowText is the palette role a QLabel draws its text with.
    palette.setColor(QPalette::WindowText, NSColor::colorWithHexString(colorHex));
    l->setPalette(palette);
    return l;
}

QLineEdit* WidgetFactory::textField(QWidget* parent, const QString& placeholder, int pixelSize) {
    auto* field = new QLineEdit(parent);
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    // The placeholder disappears once something is typed; the accessible name keeps telling screen
    // readers what the field is for.
    field->setAccessibleName(placeholder);
    setPixelSize(field, pixelSize);
    WidgetStyle::set(field, QStringLiteral("background"), QStringLiteral("transparent"));
    WidgetStyle::set(field, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(field, QStringLiteral("color"), QStringLiteral("#333333"));
    return field;
}

QPushButton* WidgetFactory::linkButton(QWidget* parent, const QString& text, int pixelSize,
                                       const QString& colorHex) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(text);
    // Tab can reach the button, but a click does not take the keyboard focus away from the field
    // being edited.
    button->setFocusPolicy(Qt::TabFocus);
    setPixelSize(button, pixelSize);
    WidgetStyle::set(button, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(button, QStringLiteral("background"), QStringLiteral("transparent"));
    WidgetStyle::set(button, QStringLiteral("color"),
                     WidgetStyle::cssColor(NSColor::colorWithHexString(colorHex)));
    return button;
}

QPushButton* WidgetFactory::imageButton(QWidget* parent, const QString& imageName, const QString& purpose) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    const QPixmap picture = NSImage::imageNamed(imageName);
    button->setIcon(QIcon(picture));
    // Without this the icon would be drawn at the style's default icon size, shrinking larger
    // pictures.
    button->setIconSize(picture.size());
    // The button has no text, so a screen reader depends on this name.
    button->setAccessibleName(purpose);
    button->setToolTip(purpose);
    WidgetStyle::set(button, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(button, QStringLiteral("background"), QStringLiteral("transparent"));
    return button;
}

BaseView* WidgetFactory::fieldBox(QWidget* parent, qreal radius) {
    auto* box = new BaseView(parent);
    WidgetStyle::set(box, QStringLiteral("background-color"), QStringLiteral("white"));
    WidgetStyle::set(box, QStringLiteral("border"), QStringLiteral("1px solid #D9D9D9"));
    WidgetStyle::set(box, QStringLiteral("border-radius"), QStringLiteral("%1px").arg(radius));
    return box;
}

BaseView* WidgetFactory::colourView(QWidget* parent, const QString& colorHex) {
    auto* view = new BaseView(parent);
    view->setColor(NSColor::colorWithHexString(colorHex));
    return view;
}
