#pragma once

#include "RouteGroup.h"

#include <optional>

// The lesson lists of the current child: by day, by class, by state, history and long holidays,
// the classes, the class details and the calendar's lesson counts.
class ScheduleRoutes : public RouteGroup {
public:
    using RouteGroup::RouteGroup;
    void addTo(ApiRouter& router) override;

    static constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
    static constexpr qint64 kMaxPageSize = 500;
    static constexpr qint64 kMaxPageNo = 1000000;

private:
    ApiReply dayList(ApiRequest& request);
    ApiReply lessonCounts(ApiRequest& request);
    ApiReply currentClasses(ApiRequest& request);
    ApiReply classesWhere(ApiRequest& request, const std::function<bool(const ClassRecord&)>& keep);
    ApiReply classInfo(ApiRequest& request);
    ApiReply notEndedLessons(ApiRequest& request);
    ApiReply endedLessons(ApiRequest& request);
    ApiReply historyLessons(ApiRequest& request);
    ApiReply leaveLessons(ApiRequest& request);

    // What "classType" and "classInfoId" select: a class of the child (type "1"), or, when
    // categories are allowed, the lessons of one kind.
    struct Category {
        QString studentId;
        const ClassRecord* cls = nullptr;
        int lessonType = 0;
        bool holds(const Lesson& lesson) const;
    };
    std::optional<Category> readCategory(ApiRequest& request, bool categories);
    // The child's class with this id (as a regular student); the request fails otherwise.
    const ClassRecord* ownClass(ApiRequest& request, const QString& classId, const QString& studentId);
    // Reads "pageNo" and "pageSize" and answers the page of the lessons as {"rows", "total"}.
    ApiReply page(ApiRequest& request, const QList<const Lesson*>& lessons, const QString& studentId);
    // The lesson type of a class type of the category lists ("4" temporary, "3" trial, "2"
    // assessment); 0 for any other.
    static int lessonTypeOf(const QString& classType);
};
