#pragma once

#include "RouteGroup.h"

// The signed-in account: its profile, its children (at most three), the choice of the current
// child and the deletion of the account.
class AccountRoutes : public RouteGroup {
public:
    using RouteGroup::RouteGroup;
    void addTo(ApiRouter& router) override;

private:
    ApiReply cancelAccount(ApiRequest& request);
    ApiReply editProfile(ApiRequest& request);
    ApiReply listChildren(ApiRequest& request);
    ApiReply chooseChild(ApiRequest& request);
    ApiReply deleteChild(ApiRequest& request);
    ApiReply updateChild(ApiRequest& request);
    ApiReply insertChild(ApiRequest& request);
    // Reads the keys both child forms send into the child; false (and the request failed) when
    // one is missing or not acceptable.
    bool readChildForm(ApiRequest& request, ChildRecord& child) const;
    static bool validPicture(const QString& url);
};
