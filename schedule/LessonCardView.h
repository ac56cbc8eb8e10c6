#pragma once

#include "schedule/JKSubjectClassClassTimetableVoListModel.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class ElidedLabel;
class QLabel;
class QPushButton;
class QTimer;
class RoundImageView;
class ScheduleImageView;

// What the two lesson cards share: the views of a lesson (picture, name, teacher, kind, times, state
// and the enter button), the look chosen from the lesson's state and the service clock of its list,
// and a one-second countdown by the local clock through the lesson's last hour, on to the in-class
// and ended looks. The cards differ in their layout and in the few looks given by their Variant.
//
// The enter button is both the visible button (enterLabel, its picture names the state) and the
// one a click disables (ClickBtn); every "EnterEnable" notification enables it again.
class LessonCardView : public QWidget {
    Q_OBJECT
public:
    using Lesson = JKSubjectClassClassTimetableVoListModel;
    using LessonCallback = std::function<void(const Lesson&)>;

    struct Variant {
        int teacherLeftTemporary; // left of the teacher's name for a temporary lesson
        int teacherLeftOther;     // and for any other lesson
        QString farFillImage;     // filled more than an hour before the begin (service clock)
        QString farFillText;
        QString farFillColor;
        QString farTickImage; // a tick an hour or more before the begin (local clock)
        QString farTickText;
        bool remindsAtTenMinutes; // raises showAlertAction when the countdown passes 10:00
    };

    ~LessonCardView() override;

    // Views.
    ScheduleImageView* pangtingImageV = nullptr;
    RoundImageView* headerImageV = nullptr;
    ScheduleImageView* linshikeImageV = nullptr;
    ElidedLabel* classNameLabel = nullptr;
    RoundImageView* teacherHeaderImageV = nullptr;
    ElidedLabel* teacherNameLabel = nullptr;
    ScheduleImageView* timeImageV = nullptr;
    QLabel* timeLabel = nullptr;
    QPushButton* enterLabel = nullptr;
    QWidget* bottomV = nullptr;
    QLabel* bottomTimeLabel = nullptr;
    QLabel* bottomTypeLabel = nullptr;
    ScheduleImageView* qiandaoImageV = nullptr;
    ScheduleImageView* queqinImageV = nullptr;
    ScheduleImageView* qingjiaImageV = nullptr;
    QPushButton* ClickBtn() const { return enterLabel; }

    // Stores the lesson at once and fills the card on the next turn of the event loop.
    void setModel(const Lesson& model);
    const Lesson& model() const { return m_model; }
    const Lesson& currentModel() const { return m_currentModel; }
    // Runs a fill still queued by setModel now.
    void fillNow();

    void setEnterClick(LessonCallback enterClick) { m_enterClick = std::move(enterClick); }
    void setShowAlertAction(LessonCallback showAlertAction) {
        m_showAlertAction = std::move(showAlertAction);
    }
    // The enter button's action: disables it, then hands the lesson to the enter callback.
    void enterClick();
    void setBtnEnable();

    void creatTimer();
    void stopTimer();
    // One tick of the countdown.
    void timeji();
    QTimer* timer() const { return m_timer; }

    int teacherNameLabelLeftConstant() const { return m_teacherLeft; }
    // The local clock in whole seconds (tests replace it).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    static QString countdownText(qint64 seconds);

protected:
    LessonCardView(const Variant& variant, QWidget* parent);
    // Places the views; called on resize and when the teacher's offset changes.
    virtual void layoutCard() = 0;
    void resizeEvent(QResizeEvent* event) override;

private:
    void styleViews();
    void fill();
    void applyEnterPicture(bool hideStateWhenTeacherAway);
    void applyInClassLook();
    void applyEndedLook();
    void setTimeText(const QString& text, const QString& colorHex = QString());
    void setTimeImage(const QString& name);

    Variant m_variant;
    Lesson m_model;
    Lesson m_currentModel;
    bool m_fillQueued = false;
    int m_teacherLeft = 0;
    QTimer* m_timer = nullptr;
    LessonCallback m_enterClick;
    LessonCallback m_showAlertAction;
    std::function<qint64()> m_clock;
    // The countdown shown one tick ago, to raise the reminder once as it passes 10:00 even when a
    // tick comes late.
    std::optional<qint64> m_lastCountdown;
};
