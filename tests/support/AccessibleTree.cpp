/*
 * Flattens a window's accessibility tree into a list and searches it by accessible name, so that
 * tests can read and operate a window without touching its widgets. elements() gathers the tree,
 * named() keeps the shown matches, and find() insists on exactly one. What find() returns can go
 * straight into the state queries or activate(), since they accept null and answer false. The
 * interfaces belong to Qt and must not be deleted by the caller.
 */
#include "AccessibleTree.h"

#include <QAccessibleActionInterface>
#include <QDebug>
#include <QWidget>

namespace AccessibleTree {

namespace {

void collect(QAccessibleInterface* element, QList<QAccessibleInterface*>& out, int depth) {
    // A null or invalid element ends its branch without an entry. The depth limit stops runaway
    // recursion: depth 64 is still listed, 65 is not.
    if (!element || !element->isValid() || depth > 64) {
        return;
    }
    out.append(element);
    for (int i = 0; i < element->childCount(); ++i) {
        collect(element->child(i), out, depth + 1);
    }
}

} // namespace

QList<QAccessibleInterface*> elements(QWidget* root) {
    QList<QAccessibleInterface*> out;
    collect(QAccessible::queryAccessibleInterface(root), out, 0);
    return out;
}

QString name(QAccessibleInterface* element) {
    return element ? element->text(QAccessible::Name) : QString();
}

bool isShown(QAccessibleInterface* element) {
    return element && !element->state().invisible;
}

QList<QAccessibleInterface*> named(QWidget* root, const QString& text) {
    QList<QAccessibleInterface*> found;
    for (QAccessibleInterface* element : elements(root)) {
        if (isShown(element) && name(element) == text) {
            found.append(element);
        }
    }
    return found;
}

QAccessibleInterface* find(QWidget* root, const QString& text) {
    const QList<QAccessibleInterface*> found = named(root, text);
    // Two matches count as failure like none, so a caller cannot act on the wrong one.
    if (found.size() != 1) {
        qWarning() << "accessible elements named" << text << ":" << found.size();
        return nullptr;
    }
    return found.first();
}

bool isChecked(QAccessibleInterface* element) {
    return element && element->state().checked;
}

bool isCheckable(QAccessibleInterface* element) {
    return element && element->state().checkable;
}

bool canActivate(QAccessibleInterface* element) {
    QAccessibleActionInterface* actions = element ? element->actionInterface() : nullptr;
    if (!actions) {
        return false;
    }
    const QStringList names = actions->actionNames();
    return names.contains(QAccessibleActionInterface::pressAction()) ||
           names.contains(QAccessibleActionInterface::toggleAction());
}

bool activate(QAccessibleInterface* element) {
    QAccessibleActionInterface* actions = element ? element->actionInterface() : nullptr;
    if (!actions) {
        return false;
    }
    const QStringList names = actions->actionNames();
    // Press is tried first, so an element offering both actions is pressed and not toggled. True
    // means an action was requested; doAction() reports no result.
    for (const QString& action :
         {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()}) {
        if (names.contains(action)) {
            actions->doAction(action);
            return true;
        }
    }
    return false;
}

} // namespace AccessibleTree
