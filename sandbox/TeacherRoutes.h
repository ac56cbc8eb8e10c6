#pragma once

#include "RouteGroup.h"

// The teacher's side of a class, for the scripted teacher (sandbox/teacher) and any other program
// that plays a class's teacher. The teacher signs in to instant messaging and the room as the
// class's owner account, with that account's user signature as password (made like the students'
// signatures, so it is fixed for one run and unguessable). At start the sandbox prints
// "TEACHER <lesson id> <account> <password>" for every lesson whose classroom exists (it has a
// class and has not ended), and "NOW <lesson id>" for every lesson in progress.
//
// "/teacher/classroom" {"classTimetableId", "account", "userSig"} answers what the teacher's own
// client would know of the lesson: room, groups, application id, names, times and the roster with
// each student's cloud user id. Only the lesson's teacher with its signature is answered.
class TeacherRoutes : public RouteGroup {
public:
    using RouteGroup::RouteGroup;
    void addTo(ApiRouter& router) override;

    // Prints the TEACHER and NOW lines, lessons by begin time.
    static void announce(const SandboxContext& context, qint64 nowMs);

private:
    ApiReply classroom(ApiRequest& request);
    QString studentName(const QString& id) const;
};
