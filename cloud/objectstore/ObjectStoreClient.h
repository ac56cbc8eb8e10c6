#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Temporary credentials handed out by the tutoring service for one upload.
struct ObjectStoreCredentials {
    QString secretId;
    QString secretKey;
    QString sessionToken;
    qint64 startTime = 0;   // seconds since 1970; 0 when unknown
    qint64 expiredTime = 0; // seconds since 1970; 0 when unknown
};

// Where one local file goes.
struct ObjectStoreTarget {
    QString region; // a URL (the endpoint itself) or a region name
    QString bucket;
    QString key;
    QString localPath;
};

struct ObjectStoreResult {
    bool ok = false;
    int errorCode = 0;   // URL-loading error code when !ok
    QString errorDetail; // for the log
    QString publicUrl;   // the stored object's address when ok
};

// The object-store client: uploads one file with temporary credentials. Each upload runs on a thread
// of its own, and `finished` is called on that thread. A copy made for the upload (a file of
// uploadsFolder()) is removed once it is sent or given up, before `finished`.
class ObjectStoreClient {
public:
    using Finished = std::function<void(const ObjectStoreResult&)>;
    virtual ~ObjectStoreClient() = default;

    virtual void upload(const ObjectStoreTarget& target, const ObjectStoreCredentials& credentials,
                        Finished finished) = 0;

    // Where the copies made for uploads go: "dolmesk-<user id>" in the temporary folder, the user's
    // own and closed to everyone else (made so when it is asked for); empty when it cannot be had so.
    static QString uploadsFolder();
    // A fresh, unused path "dolmesk-<unique>.<extension>" in the uploads folder ("png", "xlog");
    // empty without that folder. The file is the caller's to write (PrivateFiles::write).
    static QString temporaryFilePath(const QString& extension);
    // Whether the path is a copy made for an upload, in the uploads folder.
    static bool isTemporaryFile(const QString& path);
    // The endpoint: the region when it is an http(s) URL, else a host made of bucket and region.
    static QString endpointFor(const QString& region, const QString& bucket);
    // {endpoint}/{bucket}/{key}
    static QString publicAddress(const QString& region, const QString& bucket, const QString& key);
    // Parses a credential validity time: seconds or milliseconds as decimal text, or an ISO 8601
    // date; 0 when it cannot be read.
    static qint64 parseTime(const QString& text);
};
