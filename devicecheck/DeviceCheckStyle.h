#pragma once

#include <QPixmap>
#include <QString>

class BaseView;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;

// The controls the device-check windows share, built in code: device popups, the volume slider
// drawn with its picture, filled buttons, framed sections, the picture toggles and the pictures of
// the device kinds at any size.
class DeviceCheckStyle {
public:
    // A device popup on a light background; `purpose` is its accessible name.
    static QComboBox* popup(QWidget* parent, const QString& purpose,
                            const QString& backgroundHex = QStringLiteral("#F5F6F7"));
    // A volume slider 0..100 with a round picture as its handle.
    static QSlider* volumeSlider(QWidget* parent, const QString& purpose);
    // A button with white text on a filled, rounded background.
    static QPushButton* filledButton(QWidget* parent, const QString& title, const QString& colourHex,
                                     qreal radius, int fontSize = 14);
    // A white section framed in "#C5C5C5".
    static BaseView* section(QWidget* parent);
    // A panel filled with "#F5F6F7" and rounded by 5.
    static BaseView* grayPanel(QWidget* parent);
    // A checkable button that shows "对勾 (2)" when on and "圆角矩形 2" when off, beside its title.
    static QPushButton* toggle(QWidget* parent, const QString& title);
    static void showToggle(QPushButton* toggle, bool on);
    // A picture of the program drawn at a size (the vector pictures stay sharp).
    static QPixmap picture(const QString& name, int size);
    // A window's title text.
    static QLabel* title(QWidget* parent, const QString& text, int pixelSize = 18);
};
