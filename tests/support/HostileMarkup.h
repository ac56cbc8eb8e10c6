#pragma once

#include <QString>
#include <QTemporaryDir>

class QWidget;

// Text from outside that is markup, to show that a label takes it as its characters: a picture tag
// naming a small pure red file of this machine (rich text would read the file and draw it) and a
// bold tag.
class HostileMarkup {
public:
    HostileMarkup();
    // <img src="<folder>/red.png">
    QString pictureTag() const;
    static QString boldTag() { return QStringLiteral("<b>x</b>"); }
    // Whether the widget, drawn now, shows the picture's red anywhere.
    static bool showsThePicture(QWidget* widget);

private:
    QTemporaryDir m_dir;
};
