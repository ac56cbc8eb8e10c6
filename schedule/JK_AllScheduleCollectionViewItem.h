#pragma once

#include "schedule/JKSubjectClassClassTimetableVoListModel.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class ScheduleImageView;

// One lesson of the schedule page's lesson list (tabs "在读课程" and "历史课程"): its state, name,
// teacher and begin, the child's attendance, and the buttons to the test result ("查看测评结果"),
// the replay and the summary. The list reuses its items: every fill starts from the item's own
// look, so an item shows nothing of the lesson it showed before.
class JK_AllScheduleCollectionViewItem : public QWidget {
    Q_OBJECT
public:
    using Lesson = JKSubjectClassClassTimetableVoListModel;
    using LessonCallback = std::function<void(const Lesson&)>;

    explicit JK_AllScheduleCollectionViewItem(QWidget* parent = nullptr);

    QWidget* backImageV = nullptr;
    ScheduleImageView* statusImageV = nullptr;
    QPushButton* statusLabelBtn = nullptr;
    QPushButton* classNameLabelBtn = nullptr;
    QPushButton* teacherNameLabelBtn = nullptr;
    QPushButton* openTimeLabelBtn = nullptr;
    QPushButton* enterBtn = nullptr;
    ScheduleImageView* checkOnImageView = nullptr;
    QLabel* checkOnLabel = nullptr;
    QPushButton* checkOnContentLabel = nullptr;
    ScheduleImageView* leaveImageView = nullptr;
    QPushButton* replayBtn = nullptr;
    QPushButton* classSummaryBtn = nullptr;
    int topConstant() const { return m_topConstant; }
    int replayBtnRightConstant() const { return m_replayRight; }
    int summaryBtnRightConstant() const { return m_summaryRight; }

    // Stores the lesson at once; the views follow on the next turn of the event loop.
    void setModel(const Lesson& model);
    const Lesson& model() const { return m_model; }
    void fillNow();

    void setEnterClick(LessonCallback callback) { m_enterClick = std::move(callback); }
    void setReplay(LessonCallback callback) { m_replay = std::move(callback); }
    void setSummary(LessonCallback callback) { m_summary = std::move(callback); }
    // Actions of the evaluation, replay and summary buttons.
    void enterClick();
    void replayClick();
    void checkSummaryClick();

    static constexpr int kHeight = 118;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fill();
    void resetLook();
    void setMark(const QString& text, const QString& colorHex, bool shown);
    void setButtons(bool evaluation, bool summary, bool replay, int replayRight, int summaryRight);
    void layoutItem();

    Lesson m_model;
    bool m_fillQueued = false;
    int m_topConstant = 29;
    int m_replayRight = 120;
    int m_summaryRight = 20;
    LessonCallback m_enterClick;
    LessonCallback m_replay;
    LessonCallback m_summary;
};
