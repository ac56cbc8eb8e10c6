#pragma once

#include <QRect>
#include <QString>
#include <Qt>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class BaseView;

// Small builders for the controls the windows make in code: labels, frameless text fields, link and
// picture buttons and bordered boxes, with fonts by pixel size and accessible names set.
class WidgetFactory {
public:
    // A frame given with its origin at the host's lower left (y upward), in the host's coordinates.
    static QRect fromBottomLeft(int hostHeight, qreal x, qreal y, qreal width, qreal height);

    // A label for text, plain text: what it shows (a name, a message of the service) is
    // shown as its characters, markup included, never read as rich text (which would load the
    // pictures and files it names). A label that shows markup of the program's own sets
    // Qt::RichText itself and escapes every outside text it puts in.
    static QLabel* plainLabel(QWidget* parent, const QString& text = QString());
    // A tooltip that shows the text as written: Qt reads a tooltip that looks like markup as rich
    // text.
    static QString plainToolTip(const QString& text);

    static QLabel* label(QWidget* parent, const QString& text, int pixelSize,
                         const QString& colorHex = QStringLiteral("#333333"),
                         Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    // A text field without frame or background; the placeholder is its accessible name.
    static QLineEdit* textField(QWidget* parent, const QString& placeholder, int pixelSize = 14);
    // A flat button showing its text in the colour; the text is its accessible name.
    static QPushButton* linkButton(QWidget* parent, const QString& text, int pixelSize,
                                   const QString& colorHex = QStringLiteral("#4DC975"));
    // A flat button showing a picture by name; `purpose` is its accessible name and tooltip.
    static QPushButton* imageButton(QWidget* parent, const QString& imageName, const QString& purpose);
    // A white box with a 1-pixel "#D9D9D9" border and rounded corners, for one form field.
    static BaseView* fieldBox(QWidget* parent, qreal radius = 4);
    // A plain view filled with the colour.
    static BaseView* colourView(QWidget* parent, const QString& colorHex);

    static void setPixelSize(QWidget* widget, int pixelSize);
};
