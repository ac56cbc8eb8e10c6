#include "classroom/StageSeam.h"

#include "cloud/rtc/RtcEngine.h"
#include "stage/JK_TRTCView.h"

#include <QPointer>

namespace {

// The class's stage: every call goes to the JK_TRTCView it made.
class TRTCStage : public StageSeam {
public:
    TRTCStage(const QRect& frame, qint64 type) : m_stage(new JK_TRTCView(frame, type)) {}
    ~TRTCStage() override {
        // The stage became the engine's listener when it entered the room; the engine must not call
        // a stage that is gone.
        if (m_entered) {
            if (RtcEngine* engine = RtcEngine::currentInstance()) {
                engine->setEventListener(nullptr);
            }
        }
        // The stage may be going from inside one of its own callbacks (the countdown's timer ends
        // the class): it is deleted once that callback has returned.
        if (m_stage) {
            m_stage->deleteLater();
        }
    }

    QWidget* view() const override { return m_stage; }
    void setStudentListArray(const JKHomeCourseStudentList& roster) override {
        m_stage->setStudentListArray(roster);
    }
    void setModel(const JK_LiveModelPtr& model) override {
        m_entered = true;
        m_stage->setModel(model);
    }
    void setImModel(const JK_ImControlModel& command) override { m_stage->setImModel(command); }
    void changeUI() override { m_stage->changeUI(); }
    void setNStudentId(const QString& studentId) override { m_stage->setNStudentId(studentId); }
    void setOpenRapidMode(bool open) override { m_stage->setOpenRapidMode(open); }
    void setIsMaxSize(bool isMaxSize) override { m_stage->setIsMaxSize(isMaxSize); }
    void setIsWidthMax(bool isWidthMax) override { m_stage->setIsWidthMax(isWidthMax); }
    void setBackWindow(QWidget* window) override { m_stage->setBackWindow(window); }
    void setBackBlock(std::function<void()> block) override { m_stage->setBackBlock(std::move(block)); }
    void setNetWorkCheckBlock(std::function<void(const QString&)> block) override {
        m_stage->setNetWorkCheckBlock(std::move(block));
    }
    void setScreenShareBolck(std::function<void(bool, const QString&)> block) override {
        m_stage->setScreenShareBolck(std::move(block));
    }
    void setTeacherLeaveBlock(std::function<void(bool)> block) override {
        m_stage->setTeacherLeaveBlock(std::move(block));
    }
    void stopTeacherCountdown() override { m_stage->setTimer(nullptr); }
    void startSelfScreenShare() override { m_stage->startSelfScreenShare(); }

private:
    QPointer<JK_TRTCView> m_stage;
    bool m_entered = false;
};

} // namespace

std::unique_ptr<StageSeam> StageSeam::make(const QRect& frame, qint64 type) {
    return std::make_unique<TRTCStage>(frame, type);
}
