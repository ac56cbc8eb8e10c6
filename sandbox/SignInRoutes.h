#pragma once

#include "RouteGroup.h"

// Sign-in, registration and password reset with SMS codes: the paths used before a session exists.
class SignInRoutes : public RouteGroup {
public:
    using RouteGroup::RouteGroup;
    void addTo(ApiRouter& router) override;

private:
    ApiReply login(ApiRequest& request);
    ApiReply sendCode(ApiRequest& request, SmsCodes::Purpose purpose);
    ApiReply registerAccount(ApiRequest& request);
    ApiReply resetPassword(ApiRequest& request);
};
