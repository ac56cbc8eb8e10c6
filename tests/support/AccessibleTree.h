#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

class QWidget;

// Reads a window the way an assistive tool does: through Qt's accessibility interfaces only (role,
// name, description, state and actions), never through the widgets behind them.
namespace AccessibleTree {

// Every element under `root` (root included), depth first.
QList<QAccessibleInterface*> elements(QWidget* root);
// The elements under `root` whose name is `name` and that are not invisible.
QList<QAccessibleInterface*> named(QWidget* root, const QString& name);
// The one shown element named `name` (null, and a warning, when there is none or more than one).
QAccessibleInterface* find(QWidget* root, const QString& name);

QString name(QAccessibleInterface* element);
bool isShown(QAccessibleInterface* element);
bool isChecked(QAccessibleInterface* element);
bool isCheckable(QAccessibleInterface* element);
// The element can be pressed or toggled (an action an assistive tool offers).
bool canActivate(QAccessibleInterface* element);
// Presses (or toggles) the element through its action interface; false when it has none.
bool activate(QAccessibleInterface* element);

} // namespace AccessibleTree
