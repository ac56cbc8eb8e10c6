#pragma once

#include "ApiReply.h"
#include "ApiRequest.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class QHttpServerRequest;
class SessionStore;

// The service API under "/api": one handler per path. A request must be a POST of a JSON object.
// For a path of a signed-in account the headers "token", "uid" and "stuId" must name a live
// session, else the reply is -1002 and the handler does not run.
class ApiRouter {
public:
    using Handler = std::function<ApiReply(ApiRequest&)>;
    enum class Access { Open, SignedIn };

    explicit ApiRouter(SessionStore& sessions);

    void add(const QString& path, Access access, Handler handler);
    QStringList paths() const;
    bool isOpen(const QString& path) const;

    // The reply to one HTTP request for a path below "/api" (beginning with "/").
    ApiReply dispatch(const QString& path, const QHttpServerRequest& request, const QString& baseUrl) const;

private:
    struct Route {
        Access access = Access::SignedIn;
        Handler handler;
    };
    SessionStore& m_sessions;
    QHash<QString, Route> m_routes;
};
