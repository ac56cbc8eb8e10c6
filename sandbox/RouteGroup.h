#pragma once

#include "AccountView.h"
#include "ApiRequest.h"
#include "ApiRouter.h"
#include "SandboxContext.h"
#include "ScheduleView.h"

// The base of the handler groups: the shared context and the look-ups that every group needs.
class RouteGroup {
public:
    explicit RouteGroup(SandboxContext& context) : m(context) {}
    virtual ~RouteGroup() = default;
    virtual void addTo(ApiRouter& router) = 0;

protected:
    // The account of the request's session (never null on a signed-in path).
    const AccountRecord* account(const ApiRequest& request) const;
    // The child of the request's account with this id, or null.
    const ChildRecord* ownChild(const ApiRequest& request, const QString& childId) const;
    // The session's child, checking that it still exists; on failure the request is failed.
    QString currentChild(ApiRequest& request) const;
    AccountView accountView(const ApiRequest& request) const;
    ScheduleView scheduleView(const ApiRequest& request) const;

    static bool validPhone(const QString& phone);
    static ApiReply unknownStudent();

    SandboxContext& m;
};
