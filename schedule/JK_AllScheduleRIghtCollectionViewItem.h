#pragma once

#include "schedule/JK_MyClassModel.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// One class in the schedule page's class list: its name, green when it is the chosen class. A
// click anywhere on it reports the class. An item without a class shows nothing and reports nothing.
// The whole item is a button for the hand and for assistive tools: named by the class, checked
// while the class is the chosen one.
class JK_AllScheduleRIghtCollectionViewItem : public QWidget {
    Q_OBJECT
public:
    explicit JK_AllScheduleRIghtCollectionViewItem(QWidget* parent = nullptr);

    void setModel(const JK_MyClassModel::Ref& model);
    JK_MyClassModel::Ref model() const { return m_model; }
    void fillNow();
    void setClickBlock(std::function<void(const JK_MyClassModel::Ref&)> block) {
        m_clickBlock = std::move(block);
    }
    void click();

    // Holds the class's name (the button shows it).
    QLabel* classNameLabel = nullptr;
    // What a click or an assistive tool presses.
    QPushButton* button() const { return m_button; }
    static constexpr int kHeight = 44;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintButton();

    JK_MyClassModel::Ref m_model;
    QPushButton* m_button = nullptr;
    bool m_fillQueued = false;
    std::function<void(const JK_MyClassModel::Ref&)> m_clickBlock;
};
