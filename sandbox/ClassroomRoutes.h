#pragma once

#include "RouteGroup.h"

// The road into a class (renewal tip, classroom, roster), what the classroom reports (raised hand,
// sign-in to the lesson) and what is shown of a past lesson (summary, screenshots, test result).
class ClassroomRoutes : public RouteGroup {
public:
    using RouteGroup::RouteGroup;
    void addTo(ApiRouter& router) override;

    // The instant-messaging groups of a class's board and chat.
    static QString boardGroup(const QString& classId) { return QStringLiteral("board_") + classId; }
    static QString chatGroup(const QString& classId) { return QStringLiteral("chat_") + classId; }

private:
    ApiReply renewalTip(ApiRequest& request);
    ApiReply room(ApiRequest& request);
    ApiReply roster(ApiRequest& request);
    ApiReply raiseHand(ApiRequest& request);
    ApiReply signIn(ApiRequest& request);
    ApiReply evaluation(ApiRequest& request);
    ApiReply screenshots(ApiRequest& request);
    ApiReply appraisal(ApiRequest& request);

    // Reads "classTimetableId" and finds that lesson of the current child; the request fails otherwise.
    const Lesson* ownLesson(ApiRequest& request, QString* studentId);
    QJsonObject rosterEntry(const QString& id, int cups, const QString& baseUrl) const;
};
