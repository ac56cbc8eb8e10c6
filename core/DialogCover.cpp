#include "core/DialogCover.h"

#include "core/ChildWindows.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

const char* const kName = "dialogCoverLife";

// A dialog waiting for its hidden opener to come up counts as shown: it comes up with the opener.
bool onScreen(const QWidget* dialog) {
    return dialog && ((dialog->isVisible() && !dialog->isMinimized()) || ChildWindows::isWaiting(dialog));
}

} // namespace

DialogCover::DialogCover(QWidget* cover) : QObject(cover) {
    setObjectName(QLatin1String(kName));
}

DialogCover* DialogCover::of(QWidget* cover, bool create) {
    if (!cover) {
        return nullptr;
    }
    if (auto* existing = cover->findChild<DialogCover*>(QLatin1String(kName), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return create ? new DialogCover(cover) : nullptr;
}

void DialogCover::lay(QWidget* cover, QWidget* dialog) {
    if (!cover) {
        return;
    }
    if (QWidget* host = cover->parentWidget()) {
        cover->setGeometry(host->rect());
    }
    cover->show();
    cover->raise();
    if (!dialog || dialog == cover) {
        return;
    }
    DialogCover* life = of(cover, true);
    life->m_dialogs.removeAll(nullptr);
    if (!life->m_dialogs.contains(dialog)) {
        life->m_dialogs.append(dialog);
        dialog->installEventFilter(life);
        connect(dialog, &QObject::destroyed, life, &DialogCover::scheduleCheck);
    }
    // A dialog laid before it is shown is looked at once the current work is done.
    life->scheduleCheck();
}

void DialogCover::lift(QWidget* cover, QWidget* dialog) {
    if (!cover) {
        return;
    }
    if (DialogCover* life = of(cover, false)) {
        life->release(dialog);
        life->m_dialogs.removeAll(nullptr);
        for (const QPointer<QWidget>& other : std::as_const(life->m_dialogs)) {
            if (onScreen(other)) {
                return; // another dialog still holds the cover
            }
        }
    }
    cover->hide();
}

QList<QWidget*> DialogCover::dialogsOf(QWidget* cover) {
    QList<QWidget*> list;
    if (DialogCover* life = of(cover, false)) {
        for (const QPointer<QWidget>& dialog : std::as_const(life->m_dialogs)) {
            if (dialog) {
                list.append(dialog);
            }
        }
    }
    return list;
}

void DialogCover::release(QWidget* dialog) {
    if (!dialog) {
        return;
    }
    if (m_dialogs.removeAll(dialog) > 0) {
        dialog->removeEventFilter(this);
        disconnect(dialog, &QObject::destroyed, this, nullptr);
    }
}

bool DialogCover::eventFilter(QObject* watched, QEvent* event) {
    // Only the event's type is read here: the dialog may be in the middle of its destruction.
    // A dialog is also hidden for a moment while it moves between parents (attaching, detaching),
    // so whether it is gone is decided once the current work is done.
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::WindowStateChange:
        scheduleCheck();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void DialogCover::scheduleCheck() {
    if (m_checkPending) {
        return;
    }
    m_checkPending = true;
    QTimer::singleShot(0, this, [this] {
        m_checkPending = false;
        check();
    });
}

void DialogCover::check() {
    const QList<QPointer<QWidget>> dialogs = m_dialogs;
    bool held = false;
    for (const QPointer<QWidget>& dialog : dialogs) {
        if (onScreen(dialog)) {
            held = true;
        } else {
            release(dialog);
        }
    }
    m_dialogs.removeAll(nullptr);
    if (!held) {
        if (auto* cover = qobject_cast<QWidget*>(parent())) {
            cover->hide();
        }
    }
}
