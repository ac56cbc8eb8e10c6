#pragma once

#include <QPixmap>
#include <QString>

// The live window's small pictures by the names the window uses ("置顶", "已置顶", "最大化1",
// "zuidahua", "shareIcon", "shareTimeIcon", ...), drawn at the size asked for.
class LiveImages {
public:
    // A null pixmap for a name it does not know.
    static QPixmap imageNamed(const QString& name, const QSize& size = QSize(16, 16));
};
