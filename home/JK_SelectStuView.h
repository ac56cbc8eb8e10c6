#pragma once

#include "signin/GHLoginStudentListsModel.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class RoundImageView;

// One child in the choose-child window: picture, name and sex; the chosen child's picture is larger
// and carries the chosen mark.
class JK_SelectStuView : public QWidget {
    Q_OBJECT
public:
    explicit JK_SelectStuView(QWidget* parent = nullptr);

    void setModel(const GHLoginStudentListsModel& model);
    const GHLoginStudentListsModel& selectModel() const { return m_selectModel; }
    std::function<void(const GHLoginStudentListsModel&)> selectStuAction;
    void selectClick();

    RoundImageView* headerImageV() const { return m_headerImageV; }
    QLabel* selectImageV() const { return m_selectImageV; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* sexImageV() const { return m_sexImageV; }
    QPushButton* clickButton() const { return m_clickButton; }
    // The picture's side: 120 chosen, 100 otherwise.
    int pictureSize() const { return m_pictureSize; }
    bool isMale() const { return m_male; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutTile();

    GHLoginStudentListsModel m_selectModel;
    RoundImageView* m_headerImageV;
    QLabel* m_selectImageV;
    QLabel* m_nameLabel;
    QLabel* m_sexImageV;
    QPushButton* m_clickButton;
    int m_pictureSize = 100;
    bool m_male = false;
};
