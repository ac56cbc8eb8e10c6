#include "chat/JK_EmojiPopover.h"

#include "chat/JK_SelectEmojiViewController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace {
constexpr int kBorder = 1;
} // namespace

// A window of its own above everything, which the window manager leaves alone (as it leaves menus),
// shown without taking the focus; unlike a menu it grabs nothing.
JK_EmojiPopover::JK_EmojiPopover(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("选择表情"));
    setAccessibleName(QStringLiteral("选择表情"));
    m_content = new JK_SelectEmojiViewController(this);
    QWidget* grid = m_content->view();
    grid->setParent(this);
    grid->move(kBorder, kBorder);
    resize(grid->size() + QSize(2 * kBorder, 2 * kBorder));
}

JK_EmojiPopover::~JK_EmojiPopover() = default;

QPoint JK_EmojiPopover::placeFor(const QRect& rect, QWidget* view, Edge preferredEdge) const {
    const QRect anchor(view ? view->mapToGlobal(rect.topLeft()) : rect.topLeft(), rect.size());
    const QScreen* screen = view && view->screen() ? view->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    QPoint place(anchor.center().x() - width() / 2, anchor.top() - kArrowGap - height());
    const bool above = preferredEdge == MaxY;
    if (!above || (room.isValid() && place.y() < room.top())) {
        place.setY(anchor.bottom() + 1 + kArrowGap);
    }
    if (room.isValid()) {
        place.setX(qBound(room.left(), place.x(), qMax(room.left(), room.right() - width() + 1)));
    }
    return place;
}

void JK_EmojiPopover::showRelativeToRect(const QRect& rect, QWidget* view, Edge preferredEdge) {
    move(placeFor(rect, view, preferredEdge));
    show();
    raise();
}

void JK_EmojiPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(0xD9, 0xD9, 0xD9));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void JK_EmojiPopover::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // While it is up it watches the whole program for what closes it.
    qApp->installEventFilter(this);
}

void JK_EmojiPopover::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

bool JK_EmojiPopover::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TabletPress:
    case QEvent::TouchBegin: {
        // A press anywhere else closes it; the press itself goes on to where it was made.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget != this && !isAncestorOf(widget)) {
            hide();
        }
        break;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            hide();
            return true;
        }
        break;
    case QEvent::ApplicationDeactivate:
        hide();
        break;
    case QEvent::Hide:
    case QEvent::Move:
        // Its host window went or moved away from under it.
        if (parentWidget() && watched == parentWidget()->window()) {
            hide();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
