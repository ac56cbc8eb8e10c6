#include "core/ChildWindows.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

ChildWindows::ChildWindows(QWidget* parent) : QObject(parent), m_lastPosition(parent->pos()) {
    setObjectName(QStringLiteral("childWindowFollower"));
    parent->installEventFilter(this);
}

ChildWindows* ChildWindows::follower(QWidget* parent, bool create) {
    if (!parent) {
        return nullptr;
    }
    if (auto* existing = parent->findChild<ChildWindows*>(QStringLiteral("childWindowFollower"),
                                                          Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return create ? new ChildWindows(parent) : nullptr;
}

void ChildWindows::attach(QWidget* parent, QWidget* child, bool keepPosition) {
    if (!parent || !child || parent == child) {
        return;
    }
    ChildWindows* f = follower(parent, true);
    f->m_children.removeAll(nullptr);
    if (!f->m_children.contains(child)) {
        f->m_children.append(child);
    }
    const QPoint position = child->pos();
    const Qt::WindowFlags flags = (child->windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool;
    if (child->parentWidget() != parent || !(child->windowFlags() & Qt::Tool)) {
        child->setParent(parent, flags);
    }
    f->m_lastPosition = parent->pos();
    if (keepPosition) {
        child->move(position);
    } else {
        centre(parent, child);
    }
    child->show();
    child->raise();
    child->activateWindow();
}

void ChildWindows::detach(QWidget* parent, QWidget* child) {
    ChildWindows* f = follower(parent, false);
    if (!f || !child || !f->m_children.contains(child)) {
        return;
    }
    f->m_children.removeAll(child);
    const bool visible = child->isVisible();
    const QPoint position = child->pos();
    const Qt::WindowFlags flags = (child->windowFlags() & ~Qt::WindowType_Mask) | Qt::Window;
    child->setParent(nullptr, flags);
    child->move(position);
    child->setVisible(visible);
}

void ChildWindows::detachAll(QWidget* parent) {
    for (QWidget* child : childWindows(parent)) {
        detach(parent, child);
    }
}

QList<QWidget*> ChildWindows::childWindows(QWidget* parent) {
    QList<QWidget*> list;
    if (ChildWindows* f = follower(parent, false)) {
        for (const QPointer<QWidget>& c : std::as_const(f->m_children)) {
            if (c) {
                list.append(c);
            }
        }
    }
    return list;
}

bool ChildWindows::isAttached(QWidget* parent, QWidget* child) {
    return childWindows(parent).contains(child);
}

void ChildWindows::centre(QWidget* parent, QWidget* child) {
    const QRect frame = parent->frameGeometry();
    child->move(frame.center() - QPoint(child->width() / 2, child->height() / 2));
}

bool ChildWindows::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        // A parent shown after its children were attached (a window that opens with a dialog over
        // it) would cover them where no window manager keeps them above: they are raised once the
        // parent is on the screen.
        for (const QPointer<QWidget>& c : std::as_const(m_children)) {
            if (c && c->isVisible()) {
                QTimer::singleShot(0, c, [child = c] {
                    if (child && child->isVisible()) {
                        child->raise();
                    }
                });
            }
        }
    }
    if (event->type() == QEvent::Move) {
        auto* parent = static_cast<QWidget*>(watched);
        const QPoint delta = parent->pos() - m_lastPosition;
        m_lastPosition = parent->pos();
        if (!delta.isNull()) {
            for (const QPointer<QWidget>& c : std::as_const(m_children)) {
                if (c) {
                    c->move(c->pos() + delta);
                }
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
