#pragma once

#include "core/BaseWindowController.h"
#include "schedule/JK_TestResultModel.h"

#include <functional>

class BaseView;
class QLabel;
class QPushButton;
class QTextBrowser;

// The appraisal of a test lesson: the proficiency level, three ratings (spoken language, attitude,
// understanding) as stars with a level word each, and the teacher's appraisal; a no-data view
// covers it when the child was not in the lesson.
class JK_TestResultAlertWindowController : public BaseWindowController {
    Q_OBJECT
public:
    explicit JK_TestResultAlertWindowController(QObject* parent = nullptr);

    const JK_TestResultModel& model() const { return m_model; }
    void setModel(const JK_TestResultModel& model);
    void fillNow();

    std::function<void()> sureClickCallback;
    void setSureClick(std::function<void()> callback) { sureClickCallback = std::move(callback); }
    void sureClick();

    // The level word of a rating text "1" to "5" in a row (0 spoken, 1 attitude, 2 understanding);
    // any other rating has none.
    static QString levelWord(int row, const QString& rating);

    QLabel* classPeriodLabel = nullptr;
    QWidget* spokenStarView = nullptr;
    QWidget* attitudeStarView = nullptr;
    QWidget* understandStarView = nullptr;
    QLabel* spokenLevelLabel = nullptr;
    QLabel* attitudeLevelLabel = nullptr;
    QLabel* understandLevelLabel = nullptr;
    QPushButton* sureBtn = nullptr;
    QTextBrowser* teacherApraiseTextView = nullptr;
    BaseView* noDataView = nullptr;

protected:
    QSize defaultWindowSize() const override { return {560, 480}; }
    void windowDidLoad() override;

private:
    void setUpUI();
    void fill();

    JK_TestResultModel m_model;
    bool m_fillQueued = false;
};
