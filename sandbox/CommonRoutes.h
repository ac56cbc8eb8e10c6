#pragma once

#include "RouteGroup.h"

// The update check, the country list, the service clock and the upload credentials.
class CommonRoutes : public RouteGroup {
public:
    using RouteGroup::RouteGroup;
    void addTo(ApiRouter& router) override;

    // The key prefixes of the pictures, by "fileDirType" (1 account, 2 child, 3 class board), and of
    // the log files.
    static QString pictureDir(qint64 fileDirType);
    static constexpr const char* kLogDir = "logfile";

private:
    ApiReply appConf(ApiRequest& request);
    ApiReply pictureCredential(ApiRequest& request);
    ApiReply logCredential(ApiRequest& request);
    QJsonObject credential(const ApiRequest& request, const QString& fileDir);
};
