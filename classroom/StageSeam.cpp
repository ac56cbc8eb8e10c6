#include "classroom/StageSeam.h"

#include <QPointer>
#include <QWidget>

namespace {

// Until the stage is wired in: a dark area where the tiles will be, that takes every call and never
// reports anything.
class WaitingStage : public StageSeam {
public:
    WaitingStage(const QRect& frame) : m_view(new QWidget) {
        m_view->setObjectName(QStringLiteral("stage"));
        m_view->setAttribute(Qt::WA_StyledBackground);
        m_view->setStyleSheet(QStringLiteral("QWidget#stage { background: #202124; }"));
        m_view->setGeometry(frame);
    }
    ~WaitingStage() override { delete m_view.data(); }

    QWidget* view() const override { return m_view; }
    void setStudentListArray(const JKHomeCourseStudentList&) override {}
    void setModel(const JK_LiveModelPtr&) override {}
    void setImModel(const JK_ImControlModel&) override {}
    void changeUI() override {}
    void setNStudentId(const QString&) override {}
    void setOpenRapidMode(bool) override {}
    void setIsMaxSize(bool) override {}
    void setIsWidthMax(bool) override {}
    void setBackWindow(QWidget*) override {}
    void setBackBlock(std::function<void()>) override {}
    void setNetWorkCheckBlock(std::function<void(const QString&)>) override {}
    void setScreenShareBolck(std::function<void(bool, const QString&)>) override {}
    void setTeacherLeaveBlock(std::function<void(bool)>) override {}
    void stopTeacherCountdown() override {}
    void startSelfScreenShare() override {}

private:
    QPointer<QWidget> m_view;
};

} // namespace

std::unique_ptr<StageSeam> StageSeam::make(const QRect& frame, qint64 type) {
    Q_UNUSED(type)
    return std::make_unique<WaitingStage>(frame);
}
