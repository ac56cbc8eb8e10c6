/*
 * Makes chosen buttons appear as check boxes to assistive tools through an accessibility factory
 * registered with Qt. expose() marks a button with a dynamic property; the factory looks for that
 * mark and declines every other object. The interface keeps no state of its own: checked state,
 * caption and enabled state are read from the button at each request.
 */
#include "platform/AccessibleCheckBox.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>

namespace {

constexpr const char* kProperty = "dolmeskCheckBox";

class CheckBoxInterface : public QAccessibleWidget {
public:
    explicit CheckBoxInterface(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::CheckBox) {}

    // The cast holds because the constructor accepts nothing but a QAbstractButton.
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

    QAccessible::State state() const override {
        // Starts from the widget's general state, such as focus and disabled, and adds the
        // check-box flags to it.
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        // A name set on the widget wins. Otherwise the caption is used without its mnemonic mark:
        // "&Save" is read as "Save".
        if (t == QAccessible::Name && text.isEmpty()) {
            text = button()->text();
            text.remove(QLatin1Char('&'));
        }
        return text;
    }

    QStringList actionNames() const override {
        return button()->isEnabled() ? QStringList{toggleAction()} : QStringList();
    }

    void doAction(const QString& action) override {
        // Press is accepted as well as toggle. click() runs the same path as a mouse click, so the
        // checked state flips and the owner's clicked handlers run.
        if ((action == toggleAction() || action == pressAction()) && button()->isEnabled()) {
            button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// The class name Qt passes is ignored, as the mark decides. Null lets Qt go on to its other
// factories; a returned interface belongs to Qt's cache.
QAccessibleInterface* makeInterface(const QString&, QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    return button && AccessibleCheckBox::isExposed(button) ? new CheckBoxInterface(button) : nullptr;
}

} // namespace

void AccessibleCheckBox::expose(QAbstractButton* button) {
    // Qt keeps the factories for the process: this one goes in once.
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
    // Marked first: making it checkable already asks for its interface, which is then kept.
    button->setProperty(kProperty, true);
    button->setCheckable(true);
    // One made before (the button's own, a plain button's) is replaced.
    QAccessibleInterface* current = QAccessible::queryAccessibleInterface(button);
    // Deleting by id also clears the cache entry, so the next query goes through the factory and
    // gets the check-box version.
    if (current && !dynamic_cast<CheckBoxInterface*>(current)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
    }
}

// False for null and for a button never marked, whose missing property converts to false.
bool AccessibleCheckBox::isExposed(const QAbstractButton* button) {
    return button && button->property(kProperty).toBool();
}
