#pragma once

#include "core/BaseViewController.h"

#include <QPointer>
#include <functional>

class QPushButton;

// The picture popover's content: three buttons, tag 0 a screenshot to the desktop, tag 1 a
// screenshot into the board, tag 2 a picture file. A click reports the tag.
class JK_PicToolViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit JK_PicToolViewController(QObject* parent = nullptr);

    QPushButton* button1() const { return m_button1; }
    QPushButton* button2() const { return m_button2; }
    QPushButton* button3() const { return m_button3; }

    std::function<void(qint64)> picToolSelect;
    void setPicToolSelect(std::function<void(qint64)> block) { picToolSelect = std::move(block); }

    void buttonClick(QPushButton* button);

protected:
    void viewDidLoad() override;

private:
    QPointer<QPushButton> m_button1;
    QPointer<QPushButton> m_button2;
    QPointer<QPushButton> m_button3;
};
