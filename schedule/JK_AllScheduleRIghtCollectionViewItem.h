#pragma once

#include "schedule/JK_MyClassModel.h"

#include <QWidget>
#include <functional>

class QLabel;

// One class in the schedule page's class list: its name, green when it is the chosen class. A
// click anywhere on it reports the class. An item without a class shows nothing and reports nothing.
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

    QLabel* classNameLabel = nullptr;
    static constexpr int kHeight = 44;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    JK_MyClassModel::Ref m_model;
    bool m_fillQueued = false;
    std::function<void(const JK_MyClassModel::Ref&)> m_clickBlock;
};
