#pragma once

class QAbstractButton;

// A button drawn as a tick with a caption (记住密码, 自动登录, an agreement) is a check box to
// assistive tools: the check-box role, checkable, its checked state, and a toggle action that
// clicks it. The button is made checkable; its owner keeps the checked state with setChecked.
class AccessibleCheckBox {
public:
    // Call before anything asks the button's accessibility (right after making it).
    static void expose(QAbstractButton* button);
    static bool isExposed(const QAbstractButton* button);
};
