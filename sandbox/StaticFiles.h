#pragma once

#include <QByteArray>
#include <QString>

class QHttpServerRequest;
class QHttpServerResponse;

// Serves the files below one folder (pictures, the replay video) under "/static/". A name is
// refused unless every segment is a plain name (no "." or "..", no back-slash, no control
// character) and the file it names lies inside the folder once links are resolved. Every
// "replay/<digits>.mp4" is the one replay video. A single byte range is honoured.
class StaticFiles {
public:
    explicit StaticFiles(QString root);

    // path: what follows "/static/" in the request, still percent-encoded.
    QHttpServerResponse serve(const QHttpServerRequest& request, const QByteArray& path) const;
    // The file a request path names, or an empty text.
    QString resolve(const QByteArray& path) const;

    // An absolute address for a value: a path beginning with "/" is put behind the base address,
    // anything else is returned as it is.
    static QString absoluteUrl(const QString& baseUrl, const QString& value);
    static QByteArray contentType(const QString& name);
    static constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;

private:
    QString m_root;
};
