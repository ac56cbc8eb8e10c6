#pragma once

#include "classroom/JK_ImControlModel.h"
#include "core/JKHomeCourseStudentListModel.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class ImMessage;

// The classroom signalling between the teacher and the student: small JSON objects carried as custom
// one-to-one messages of the messaging service (keys "type", "state", "userId", "modules", "data",
// "support"). Pure code: parsing and writing, no widgets and no messaging.
//
// Values read as text take JSON numbers and booleans as their decimal text. A "state" read as an
// integer is its leading decimal number (0 when it has none); read as a truth value it is true
// exactly when it begins with "Y", "y", "T", "t" or a digit 1 to 9.
class ClassroomSignalling {
public:
    // The teacher's commands ("type"), in the order in which they are matched.
    enum class Command {
        Unknown,
        LayoutMode,      // "layoutMode": state = layout 1 to 5
        MainSpeakerId,   // "mainSpeakerId": state = user id of the main speaker
        StudentHandle,   // "studehandle": state 1 = the student may draw
        Mic,             // "mic": state 1 = microphone open
        VolumeMike,      // "volumeMike": userId's playback volume = state
        VolumeSpeaker,   // "volumeSpeaker"
        Camera,          // "camera": state 0 = camera off
        Cup,             // "cup": a reward cup for userId
        SpeedModel,      // "speedModel": state 1 = rapid mode
        HandsPermission, // "handsPermisssion": state 1 = hand raising allowed
        RemoveClassroom, // "removeClassroom": state 1 = the student leaves
        StudentsShare,   // "students_share": see Module
        TeacherShare,    // "teacher_share": state "yes" = the teacher shares the whole screen
    };
    // The sub-commands of "students_share" ("modules").
    enum class Module {
        Unknown,
        StartSharingRequest, // "startSharingRequest"
        EndSharingRequest,   // "endSharingRequest"
        WholeSharingEnd,     // "wholeSharingEnd"
        ViewFollow,          // "view_follow": state is a truth value
        ShareStudentId,      // "shareStudentId": data.id
        GetStudentsDevice,   // "getSstudentsDevice"
        QueryStudentState,   // "query_student_state"
    };

    static QString commandName(Command command);
    static Command commandOf(const QString& type);
    static QString moduleName(Module module);
    static Module moduleOf(const QString& modules);

    // The payload as a JSON object, or nothing when it is not the UTF-8 text of one.
    static std::optional<QJsonObject> decodeObject(const QByteArray& payload);
    // The command of a decoded object: the four keys by name, an absent key empty.
    static JK_ImControlModel commandFromObject(const QJsonObject& object);
    static std::optional<JK_ImControlModel> parseCommand(const QByteArray& payload);
    // A command as the teacher's client sends it: the non-empty keys of the command, plus "data"
    // when given. Written pretty-printed, as every message of this protocol.
    static QByteArray writeCommand(const JK_ImControlModel& command, const QJsonObject& data = QJsonObject());

    static qint64 integerValue(const QString& text);
    static bool boolValue(const QString& text);
    // "id" inside the object's "data" ("shareStudentId"); empty when there is none.
    static QString shareStudentId(const QJsonObject& object);

    // The student's messages to the teacher.
    static QByteArray deviceReport(const QString& userId, const QString& name);
    static QByteArray stateReply();
    static QByteArray raisedHand();
    static QByteArray shareAnswer(bool accepted);

    // A teacher command is a custom one-to-one message (no group) whose sender is exactly the
    // class's teacher; a class without a teacher's account takes no commands.
    static bool isTeacherCommand(const ImMessage& message, const QString& ownerAccount);
    // A board-zoom message steers the class: it is taken only from the class's teacher, in the
    // class's board group (the sender the server names) or one to one; never from a classmate.
    static bool isBoardZoomSource(const ImMessage& message, const QString& ownerAccount,
                                  const QString& boardGroupId);
    // The zoom a board-zoom message sets: that of the last entry of "value"/"actions" whose
    // "action" is 301 and that has a "scale" (one zoom per message, however many it names);
    // nothing for a payload of another shape.
    static std::optional<qint64> zoomScale(const QByteArray& payload);

    // A remote share is the teacher's when the user id is the teacher's own or the teacher's screen
    // user "share_" + teacher; any other id is a classmate's.
    static bool isTeacherShare(const QString& userId, const QString& ownerAccount);
    // The teacher's screen user sends the screen as its camera stream (1); every other share
    // comes on the auxiliary stream (2).
    static int shareStreamType(const QString& userId, const QString& ownerAccount);

    // The name of the last roster entry with that student id; empty when none has it.
    static QString rosterName(const JKHomeCourseStudentList& roster, const QString& studentId);
};
