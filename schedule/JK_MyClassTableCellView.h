#pragma once

#include "schedule/JK_MyClassModel.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class ScheduleImageView;

// One row of the my-classes page's class list: the class's picture (on a long holiday or running),
// its name and id; the chosen class has a green frame. A click reports the class.
class JK_MyClassTableCellView : public QWidget {
    Q_OBJECT
public:
    explicit JK_MyClassTableCellView(QWidget* parent = nullptr);

    void setModel(const JK_MyClassModel::Ref& model);
    JK_MyClassModel::Ref model() const { return m_model; }
    void setClickAction(std::function<void(const JK_MyClassModel::Ref&)> action) {
        m_clickAction = std::move(action);
    }
    void clickBtn();

    QWidget* backView = nullptr;
    ScheduleImageView* headerImageV = nullptr;
    QLabel* classNameLabe = nullptr;
    QLabel* idLabel = nullptr;
    QPushButton* button = nullptr;
    static constexpr int kHeight = 120;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    JK_MyClassModel::Ref m_model;
    std::function<void(const JK_MyClassModel::Ref&)> m_clickAction;
};
