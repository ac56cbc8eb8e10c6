#pragma once

#include "core/BaseViewController.h"

class QPushButton;
class QTableWidget;
class BaseView;

// The questions page of the home window: a tab title above a fixed list of ten common questions
// with their answers, one row of 175 each. It asks the service nothing; the home window makes it
// on the first visit and only shows and hides it afterwards.
class JK_CommonQuestionsViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit JK_CommonQuestionsViewController(QObject* parent = nullptr);

    QTableWidget* tableView() const { return m_tableView; }
    BaseView* commonQuestionBackView() const { return m_commonQuestionBackView; }
    QPushButton* button1() const { return m_button1; }
    BaseView* bottomView1() const { return m_bottomView1; }
    BaseView* bottomLine() const { return m_bottomLine; }

    // The tab title: paints the tab chosen and shows the list.
    void selectType(QPushButton* sender);

    static constexpr int kRows = 10;
    static constexpr int kRowHeight = 175;

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layout();

    QTableWidget* m_tableView = nullptr;
    BaseView* m_commonQuestionBackView = nullptr;
    QPushButton* m_button1 = nullptr;
    BaseView* m_bottomView1 = nullptr;
    BaseView* m_bottomLine = nullptr;
};
