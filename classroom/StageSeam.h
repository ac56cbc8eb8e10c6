#pragma once

#include "classroom/JK_ImControlModel.h"
#include "core/JKHomeCourseStudentListModel.h"
#include "core/JK_LiveModel.h"

#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

// The live window's one way to the class's audio/video stage: the operations and callbacks the
// window uses of it, and nothing else. make() builds the stage of a class; the stage's view lives
// in the window's background, above the board.
class StageSeam {
public:
    virtual ~StageSeam() = default;

    // The stage for a layout type (1 to 5), first placed at `frame`.
    static std::unique_ptr<StageSeam> make(const QRect& frame, qint64 type);

    virtual QWidget* view() const = 0;

    virtual void setStudentListArray(const JKHomeCourseStudentList& roster) = 0;
    // Takes the class and enters its audio/video room.
    virtual void setModel(const JK_LiveModelPtr& model) = 0;
    // A command for the stage: layout, main speaker, microphone, camera, loudspeaker volume, cups,
    // rapid mode.
    virtual void setImModel(const JK_ImControlModel& command) = 0;
    // Recomputes the tiles for the stage's current type and size.
    virtual void changeUI() = 0;
    virtual void setNStudentId(const QString& studentId) = 0;
    virtual void setOpenRapidMode(bool open) = 0;
    virtual void setIsMaxSize(bool isMaxSize) = 0;
    virtual void setIsWidthMax(bool isWidthMax) = 0;
    virtual void setBackWindow(QWidget* window) = 0;

    // The room was left, or the teacher stayed away too long: the class ends.
    virtual void setBackBlock(std::function<void()> block) = 0;
    // The network delay figure to show (text, followed by "ms").
    virtual void setNetWorkCheckBlock(std::function<void(const QString&)> block) = 0;
    // A remote screen share became available (true) or went away (false), with its user id.
    virtual void setScreenShareBolck(std::function<void(bool, const QString&)> block) = 0;
    // The teacher left (true) or is present (false).
    virtual void setTeacherLeaveBlock(std::function<void(bool)> block) = 0;

    // Stops the countdown the stage runs while the teacher is away, for good.
    virtual void stopTeacherCountdown() = 0;
    // Captures and publishes the student's own screen.
    virtual void startSelfScreenShare() = 0;
};
