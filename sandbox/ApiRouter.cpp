/*
 * Maps paths to handlers and runs the checks that come before a handler. dispatch() tests the
 * path, the method, the session and the body in that order, and the first test that fails decides
 * the reply. A handler therefore starts with a parsed JSON object and, on a signed-in path, a
 * session that check() accepted.
 */
#include "ApiRouter.h"

#include "SessionStore.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QJsonDocument>

ApiRouter::ApiRouter(SessionStore& sessions) : m_sessions(sessions) {
}

void ApiRouter::add(const QString& path, Access access, Handler handler) {
    // A path may be registered once; a second insert would replace the first handler.
    Q_ASSERT(!m_routes.contains(path));
    m_routes.insert(path, Route{access, std::move(handler)});
}

QStringList ApiRouter::paths() const {
    QStringList list = m_routes.keys();
    // QHash returns its keys in no fixed order, so sorting makes the list repeatable.
    list.sort();
    return list;
}

bool ApiRouter::isOpen(const QString& path) const {
    // An unknown path yields a default Route, whose access is SignedIn, and so counts as not open.
    return m_routes.value(path).access == Access::Open;
}

ApiReply ApiRouter::dispatch(const QString& path, const QHttpServerRequest& request,
                             const QString& baseUrl) const {
    const auto route = m_routes.constFind(path);
    if (route == m_routes.constEnd()) {
        return ApiReply::failure(ApiReply::NotFound, QStringLiteral("接口不存在：%1").arg(path));
    }
    if (request.method() != QHttpServerRequest::Method::Post) {
        return ApiReply::failure(ApiReply::WrongMethod, QStringLiteral("请求方式错误，请使用POST"));
    }
    // Stays empty for an open path, even if the request carries session headers.
    Session session;
    if (route->access == Access::SignedIn) {
        const auto live = m_sessions.check(QString::fromUtf8(request.value("token")),
                                           QString::fromUtf8(request.value("uid")),
                                           QString::fromUtf8(request.value("stuId")));
        if (!live) {
            return ApiReply::failure(ApiReply::SessionEnded, QStringLiteral("登录已失效，请重新登录"));
        }
        session = *live;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body(), &error);
    // An empty body fails to parse too, so a request without parameters still has to send "{}".
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return ApiReply::failure(ApiReply::BadRequest, QStringLiteral("请求内容不是有效的JSON对象"));
    }
    // The clock is read once here, so a handler's time checks all use the same moment.
    ApiRequest apiRequest(path, document.object(), session, baseUrl, QDateTime::currentMSecsSinceEpoch());
    return route->handler(apiRequest);
}
