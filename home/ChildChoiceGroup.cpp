/*
 * Builds a row of checkable buttons whose choice lives in dynamic properties on the buttons
 * themselves, not in a field of the group. A press never marks a button by itself: it runs the
 * caller's handler, which may call paint() or paintPosition(), and then the check is set back to
 * what the kChosen property says. Both paint methods go through mark(), so property, check, icon
 * and accessible text change together.
 */
#include "home/ChildChoiceGroup.h"

#include "core/NSImage.h"
#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"

#include <QPushButton>
#include <QSignalBlocker>

namespace {

const char* kTag = "tag";
const char* kChosen = "chosen";

} // namespace

ChildChoiceGroup::ChildChoiceGroup(const QString& chosenImage, const QString& plainImage)
    : m_chosenImage(chosenImage), m_plainImage(plainImage) {
}

QPushButton* ChildChoiceGroup::add(QWidget* parent, const QString& caption, int tag, const QRect& frame,
                                   std::function<void(QPushButton*)> clicked) {
    QPushButton* button = WidgetFactory::linkButton(parent, caption, 13, QStringLiteral("#333333"));
    WidgetStyle::set(button, QStringLiteral("text-align"), QStringLiteral("left"));
    button->setProperty(kTag, tag);
    button->setIconSize(QSize(16, 16));
    button->setGeometry(frame);
    // Checkable, so that assistive tools read which control of the row is chosen.
    button->setCheckable(true);
    mark(button, false);
    // A press toggles the check: by the hand, the keyboard or an assistive tool's toggle action
    // alike. It chooses the control; what stays checked is what the row shows chosen.
    QObject::connect(button, &QPushButton::toggled, button, [button, clicked] {
        if (clicked) {
            clicked(button);
        }
        // Without the blocker, setChecked() would emit toggled again and run the handler a second
        // time. Pressing the control already chosen unchecks it for a moment; this puts the check
        // back.
        const QSignalBlocker quiet(button);
        button->setChecked(button->property(kChosen).toBool());
    });
    m_buttons.append(button);
    return button;
}

void ChildChoiceGroup::paint(int chosenTag) {
    for (QPushButton* button : std::as_const(m_buttons)) {
        mark(button, tagOf(button) == chosenTag);
    }
}

void ChildChoiceGroup::paintPosition(qsizetype position) {
    // A position such as -1 or m_buttons.size() equals no index, so the whole row ends up plain.
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        mark(m_buttons.at(i), i == position);
    }
}

bool ChildChoiceGroup::hasTag(int tag) const {
    for (const QPushButton* button : m_buttons) {
        if (tagOf(button) == tag) {
            return true;
        }
    }
    return false;
}

int ChildChoiceGroup::chosenTag() const {
    for (const QPushButton* button : m_buttons) {
        if (button->property(kChosen).toBool()) {
            return tagOf(button);
        }
    }
    return -1;
}

int ChildChoiceGroup::tagOf(const QPushButton* button) {
    // A null button gives -1, the same value chosenTag() uses for "none".
    return button ? button->property(kTag).toInt() : -1;
}

void ChildChoiceGroup::mark(QPushButton* button, bool chosen) const {
    button->setProperty(kChosen, chosen);
    const QSignalBlocker quiet(button); // painting is no press
    button->setChecked(chosen);
    button->setIcon(QIcon(NSImage::imageNamed(chosen ? m_chosenImage : m_plainImage)));
    button->setAccessibleDescription(chosen ? QStringLiteral("已选中") : QStringLiteral("未选中"));
}
