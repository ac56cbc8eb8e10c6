#include "core/ChildWindows.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

const char* const kName = "childWindowFollower";
// How many windows present() has brought up so far in this application: a window brought up after
// a child went keeps the focus the child's parent would otherwise take back.
const char* const kPresentedProperty = "childWindowsPresented";

qint64 presentedCount() {
    return qApp ? qApp->property(kPresentedProperty).toLongLong() : 0;
}

bool onScreen(const QWidget* window) {
    return window && window->isVisible() && !window->isMinimized();
}

// The child's window is made transient for the parent's before the window system first sees it
// (the transient hint is read when a window is mapped).
void makeTransient(QWidget* parent, QWidget* child) {
    QWindow* parentHandle = parent->windowHandle();
    if (!parentHandle) {
        return;
    }
    if (!child->windowHandle()) {
        child->winId(); // makes the window's native window, not yet shown
    }
    if (QWindow* handle = child->windowHandle(); handle && handle->transientParent() != parentHandle) {
        handle->setTransientParent(parentHandle);
    }
}

} // namespace

ChildWindows::ChildWindows(QWidget* parent) : QObject(parent), m_lastPosition(parent->pos()) {
    setObjectName(QLatin1String(kName));
    parent->installEventFilter(this);
}

ChildWindows* ChildWindows::follower(QWidget* parent, bool create) {
    if (!parent) {
        return nullptr;
    }
    if (auto* existing = parent->findChild<ChildWindows*>(QLatin1String(kName), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return create ? new ChildWindows(parent) : nullptr;
}

QWidget* ChildWindows::parentWindow() const {
    return static_cast<QWidget*>(parent());
}

void ChildWindows::attach(QWidget* parent, QWidget* child, bool keepPosition) {
    if (!parent || !child || parent == child) {
        return;
    }
    ChildWindows* f = follower(parent, true);
    f->m_children.removeAll(nullptr);
    if (!f->m_children.contains(child)) {
        f->m_children.append(child);
        child->installEventFilter(f);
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
    if (parent->isVisible()) {
        f->presentChild(child);
    } else if (!f->m_waiting.contains(child)) {
        f->m_waiting.append(child);
    }
}

void ChildWindows::presentChild(QWidget* child) {
    m_waiting.removeAll(child);
    makeTransient(parentWindow(), child);
    present(child);
}

void ChildWindows::present(QWidget* window) {
    if (!window) {
        return;
    }
    if (qApp) {
        qApp->setProperty(kPresentedProperty, presentedCount() + 1);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void ChildWindows::detach(QWidget* parent, QWidget* child) {
    ChildWindows* f = follower(parent, false);
    if (!f || !child || !f->m_children.contains(child)) {
        return;
    }
    f->m_children.removeAll(child);
    f->m_waiting.removeAll(child);
    child->removeEventFilter(f);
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

void ChildWindows::closeChild(QWidget* parent, QWidget* child) {
    if (!child) {
        return;
    }
    child->close();
    detach(parent, child);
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

bool ChildWindows::isWaiting(const QWidget* child) {
    ChildWindows* f = child ? follower(child->parentWidget(), false) : nullptr;
    return f && f->m_waiting.contains(child);
}

void ChildWindows::centre(QWidget* parent, QWidget* child) {
    const QRect frame = parent->frameGeometry();
    child->move(frame.center() - QPoint(child->width() / 2, child->height() / 2));
}

void ChildWindows::followResize(const QRect& before) {
    // A child centred on the parent (within what its window manager's frame adds) stays centred.
    const QRect after = parentWindow()->frameGeometry();
    const QPoint shift = after.center() - before.center();
    if (shift.isNull()) {
        return;
    }
    for (const QPointer<QWidget>& c : std::as_const(m_children)) {
        if (!c || !c->isVisible()) {
            continue;
        }
        const QRect frame = c->frameGeometry();
        const QPoint off = frame.center() - before.center();
        const QSize decoration = frame.size() - c->size();
        if (qAbs(off.x()) <= decoration.width() + 2 && qAbs(off.y()) <= decoration.height() + 2) {
            c->move(c->pos() + shift);
        }
    }
}

void ChildWindows::returnFocus(QWidget* child) {
    const qint64 presented = presentedCount();
    QPointer<QWidget> gone(child);
    QTimer::singleShot(0, this, [this, gone, presented] {
        QWidget* parent = parentWindow();
        if ((gone && gone->isVisible()) || !onScreen(parent) || presentedCount() != presented) {
            return;
        }
        // Another child of the same parent still on the screen takes it, else the parent.
        for (qsizetype i = m_children.size() - 1; i >= 0; --i) {
            if (QWidget* other = m_children.at(i); other && other != gone && onScreen(other)) {
                other->activateWindow();
                return;
            }
        }
        parent->activateWindow();
    });
}

bool ChildWindows::eventFilter(QObject* watched, QEvent* event) {
    // Only the event's type and the watched object's address are read before it is known to be
    // one of ours: a child may be in the middle of its destruction.
    const QEvent::Type type = event->type();
    if (watched != parent()) {
        if ((type == QEvent::Hide && !event->spontaneous()) || type == QEvent::Close) {
            for (const QPointer<QWidget>& c : std::as_const(m_children)) {
                if (c == watched) {
                    // A child closed before its parent came up stays closed.
                    m_waiting.removeAll(c);
                    if (type == QEvent::Hide) {
                        returnFocus(c);
                    }
                    break;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
    auto* parentWidget = static_cast<QWidget*>(watched);
    if (type == QEvent::ShowToParent) {
        // The parent's window has just been handed to the window system: the children waiting for
        // it come up now, after it and transient for it.
        // Those already shown are raised over it, also where no window manager keeps them there.
        const QList<QPointer<QWidget>> waiting = m_waiting;
        m_waiting.clear();
        for (const QPointer<QWidget>& c : std::as_const(m_children)) {
            if (c && c->isVisible() && !waiting.contains(c)) {
                c->raise();
            }
        }
        for (const QPointer<QWidget>& c : waiting) {
            if (c && m_children.contains(c)) {
                presentChild(c);
            }
        }
    }
    if (type == QEvent::Resize) {
        // The frame had its present top-left with the old size: the window system reports a new
        // size before a new position, the program's own changes do it the other way round.
        const QRect frame = parentWidget->frameGeometry();
        const QSize oldSize = static_cast<QResizeEvent*>(event)->oldSize();
        if (oldSize.isValid()) {
            followResize(QRect(frame.topLeft(), oldSize + (frame.size() - parentWidget->size())));
        }
    }
    if (type == QEvent::Move) {
        const QPoint delta = parentWidget->pos() - m_lastPosition;
        m_lastPosition = parentWidget->pos();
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
