/*
 * Look-ups that the route handlers share, going from the request's session to its account and on
 * to one child. A missing account comes back as null and carries through, so ownChild() needs no
 * separate check; currentChild() alone turns a miss into a failed request.
 */
#include "RouteGroup.h"

const AccountRecord* RouteGroup::account(const ApiRequest& request) const {
    return m.accounts.byId(request.session().customerId);
}

const ChildRecord* RouteGroup::ownChild(const ApiRequest& request, const QString& childId) const {
    const AccountRecord* a = account(request);
    return a ? a->child(childId) : nullptr;
}

// An empty result means that the request has already been failed, so the caller has to stop there.
QString RouteGroup::currentChild(ApiRequest& request) const {
    const QString id = request.session().studentId;
    if (id.isEmpty() || !ownChild(request, id)) {
        request.fail(ApiReply::NotFound, QStringLiteral("请先选择学生"));
        return QString();
    }
    return id;
}

AccountView RouteGroup::accountView(const ApiRequest& request) const {
    return AccountView(m.countries, m.schedule, request.baseUrl());
}

ScheduleView RouteGroup::scheduleView(const ApiRequest& request) const {
    return ScheduleView(m.schedule, request.baseUrl(), request.now(), m.replayKey);
}

// Takes 5 to 20 ASCII digits: "+8613" fails on the plus sign, and digits of other scripts fail
// too.
bool RouteGroup::validPhone(const QString& phone) {
    if (phone.size() < 5 || phone.size() > 20) {
        return false;
    }
    for (const QChar c : phone) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

ApiReply RouteGroup::unknownStudent() {
    return ApiReply::failure(ApiReply::NotFound, QStringLiteral("学生不存在"));
}
