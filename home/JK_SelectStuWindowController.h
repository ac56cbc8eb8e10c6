#pragma once

#include "core/BaseWindowController.h"
#include "signin/GHLoginModel.h"

#include <QList>
#include <QPointer>

class QLabel;
class QPushButton;
class JK_LoginViewController;
class JK_SelectStuView;

// Choosing the current child at start, when the sign-in reply does not name exactly one: one tile
// per child side by side (840 points shared), the first chosen; the sure button switches the session
// to the chosen child and reports through clickAction(0).
class JK_SelectStuWindowController : public BaseWindowController {
    Q_OBJECT
public:
    explicit JK_SelectStuWindowController(QObject* parent = nullptr);

    JK_LoginViewController* loginVC() const;
    void setLoginVC(JK_LoginViewController* loginVC);
    const QList<GHLoginStudentListsModel>& dataSource() const { return m_dataSource; }
    void setDataSource(const QList<GHLoginStudentListsModel>& children) { m_dataSource = children; }
    const GHLoginModel& model() const { return m_model; }
    void setModel(const GHLoginModel& model) { m_model = model; }
    const GHLoginStudentListsModel& selectStuModel() const { return m_selectStuModel; }
    const QList<JK_SelectStuView*>& allStuViews() const { return m_allStuViews; }
    QWidget* studentBackView() const { return m_studentBackView; }
    QPushButton* sureBtn() const { return m_sureBtn; }

    void setUpUI();
    void selectStudent(const GHLoginStudentListsModel& child);
    void sureClick();

    static constexpr int kTilesWidth = 840;
    static constexpr int kTileHeight = 220;

protected:
    QSize defaultWindowSize() const override { return QSize(900, 420); }
    void windowDidLoad() override;

private:
    QPointer<JK_LoginViewController> m_loginVC;
    QList<GHLoginStudentListsModel> m_dataSource;
    GHLoginModel m_model;
    GHLoginStudentListsModel m_selectStuModel;
    QList<JK_SelectStuView*> m_allStuViews;
    QWidget* m_studentBackView = nullptr;
    QPushButton* m_sureBtn = nullptr;
    bool m_requestPending = false;
};
