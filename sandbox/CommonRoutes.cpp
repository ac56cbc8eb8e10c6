/*
 * Registers five paths, of which only the update check has Access::Open. The two credential paths
 * first turn their numeric types into a key prefix and then meet in credential(), which has the
 * object store issue an upload credential for that prefix. Each handler that takes parameters
 * reads them all, asks request.failed() once and returns request.failure() before it uses a value.
 */
#include "CommonRoutes.h"

void CommonRoutes::addTo(ApiRouter& router) {
    const auto open = ApiRouter::Access::Open;
    const auto signedIn = ApiRouter::Access::SignedIn;
    router.add(QStringLiteral("/common/appConf"), open, [this](ApiRequest& r) { return appConf(r); });
    router.add(QStringLiteral("/country/list"), signedIn,
               [this](ApiRequest&) { return ApiReply::success(m.countries.json()); });
    router.add(QStringLiteral("/common/selectServerTime"), signedIn,
               [](ApiRequest& r) { return ApiReply::success(double(r.now())); });
    router.add(QStringLiteral("/common/getCommonCosCredential"), signedIn,
               [this](ApiRequest& r) { return pictureCredential(r); });
    router.add(QStringLiteral("/common/getLogCosCredential"), signedIn,
               [this](ApiRequest& r) { return logCredential(r); });
}

// An unknown type gives an empty prefix, which pictureCredential() turns into a BadRequest.
QString CommonRoutes::pictureDir(qint64 fileDirType) {
    switch (fileDirType) {
    case 1:
        return QStringLiteral("headpic/customer");
    case 2:
        return QStringLiteral("headpic/student");
    case 3:
        return QStringLiteral("boardpic"); // pictures put on a class board
    default:
        return QString();
    }
}

ApiReply CommonRoutes::appConf(ApiRequest& request) {
    // Both values are dropped: the reads count only through request.failed(), and the reply does
    // not depend on the version sent.
    request.text(QStringLiteral("client"));
    request.text(QStringLiteral("currentVersion"));
    if (request.failed()) {
        return request.failure();
    }
    return ApiReply::success(m.updateInfo);
}

QJsonObject CommonRoutes::credential(const ApiRequest& request, const QString& fileDir) {
    // The store works in seconds, so the request's clock is divided by 1000: 1700000000500 becomes
    // 1700000000.
    return m.objects.issueCredential(fileDir, request.baseUrl() + QStringLiteral("/cos"),
                                     request.now() / 1000);
}

ApiReply CommonRoutes::pictureCredential(ApiRequest& request) {
    const qint64 type = request.number(QStringLiteral("fileDirType"));
    if (request.failed()) {
        return request.failure();
    }
    const QString dir = pictureDir(type);
    if (dir.isEmpty()) {
        return ApiReply::failure(ApiReply::BadRequest, QStringLiteral("文件目录类型不正确"));
    }
    return ApiReply::success(credential(request, dir));
}

ApiReply CommonRoutes::logCredential(ApiRequest& request) {
    const qint64 type = request.number(QStringLiteral("fileDirType"));
    const qint64 bucketType = request.number(QStringLiteral("bucketType"));
    if (request.failed()) {
        return request.failure();
    }
    // Only type 0 together with bucketType 5 passes; 0 with 4, or 1 with 5, is refused.
    if (type != 0 || bucketType != 5) {
        return ApiReply::failure(ApiReply::BadRequest, QStringLiteral("文件目录类型不正确"));
    }
    return ApiReply::success(credential(request, QLatin1String(kLogDir)));
}
