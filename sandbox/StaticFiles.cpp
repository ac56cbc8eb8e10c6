/*
 * Turns a percent-encoded request path into a file below one root folder and answers with the
 * whole file or one byte range of it. serve() gets the path from resolve(); an empty result, a
 * file over the size limit and a failed open all end in the same 404. The prefix test in resolve()
 * relies on the constructor having stored the root with its links already resolved.
 */
#include "StaticFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QRegularExpression>

namespace {

using Status = QHttpServerResponse::StatusCode;

QHttpServerResponse notFound() {
    return QHttpServerResponse(QByteArrayLiteral("text/plain; charset=utf-8"),
                               QStringLiteral("文件不存在").toUtf8(), Status::NotFound);
}

// The first and last byte of a "bytes=a-b", "bytes=a-" or "bytes=-n" range; false when there is
// none or it cannot be served.
bool byteRange(const QByteArray& header, qint64 size, qint64* first, qint64* last) {
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header.trimmed()));
    if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty()) || size == 0) {
        return false;
    }
    // A suffix range counts from the end: "bytes=-500" of a 2000-byte file gives 1500 to 1999, and
    // a suffix longer than the file starts at 0.
    if (match.captured(1).isEmpty()) {
        *first = qMax<qint64>(0, size - match.captured(2).toLongLong());
        *last = size - 1;
    } else {
        *first = match.captured(1).toLongLong();
        *last = match.captured(2).isEmpty() ? size - 1 : qMin(size - 1, match.captured(2).toLongLong());
    }
    // Turns down reversed ranges and starts past the end, for which serve() sends the whole file.
    // "bytes=-0" of 2000 bytes gives 2000 to 1999 and fails here.
    return *first <= *last && *first < size;
}

} // namespace

// canonicalFilePath() is empty when the folder does not exist, and resolve() then refuses every
// path.
StaticFiles::StaticFiles(QString root) : m_root(QFileInfo(root).canonicalFilePath()) {
}

QString StaticFiles::absoluteUrl(const QString& baseUrl, const QString& value) {
    return value.startsWith(QLatin1Char('/')) ? baseUrl + value : value;
}

QByteArray StaticFiles::contentType(const QString& name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        return "image/png";
    }
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
        return "image/jpeg";
    }
    if (suffix == QLatin1String("mp4")) {
        return "video/mp4";
    }
    if (suffix == QLatin1String("svg")) {
        return "image/svg+xml";
    }
    if (suffix == QLatin1String("json")) {
        return "application/json";
    }
    return "application/octet-stream";
}

QString StaticFiles::resolve(const QByteArray& path) const {
    static const QRegularExpression replay(QStringLiteral("^replay/\\d{1,12}\\.mp4$"));
    QStringList segments;
    // The path is split before it is decoded, so an encoded slash ("%2F") turns up inside a
    // segment and is refused instead of acting as a separator.
    for (const QByteArray& raw : path.split('/')) {
        const QString segment = QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..") ||
            segment.contains(QLatin1Char('/')) || segment.contains(QLatin1Char('\\')) ||
            segment.contains(QChar(0))) {
            return QString();
        }
        segments.append(segment);
    }
    QString name = segments.join(QLatin1Char('/'));
    if (replay.match(name).hasMatch()) {
        name = QStringLiteral("replay.mp4");
    }
    if (m_root.isEmpty()) {
        return QString();
    }
    const QFileInfo info(QDir(m_root).filePath(name));
    const QString canonical = info.canonicalFilePath();
    // A missing file has an empty canonical path. The slash after the root matters: without it,
    // root "/a/static" would also accept "/a/static2/x".
    if (canonical.isEmpty() || !canonical.startsWith(m_root + QLatin1Char('/')) || !info.isFile()) {
        return QString();
    }
    return canonical;
}

QHttpServerResponse StaticFiles::serve(const QHttpServerRequest& request, const QByteArray& path) const {
    const QString file = resolve(path);
    QFile f(file);
    // The limit is on the file, not on the part asked for, so a small range of an oversized file
    // is refused too.
    if (file.isEmpty() || f.size() > kMaxFileBytes || !f.open(QIODevice::ReadOnly)) {
        return notFound();
    }
    const qint64 size = f.size();
    qint64 first = 0;
    qint64 last = 0;
    const QByteArray range = request.value("Range");
    if (!range.isEmpty() && byteRange(range, size, &first, &last)) {
        f.seek(first);
        // Both ends are inclusive, hence the + 1: "bytes=0-99" reads 100 bytes.
        QHttpServerResponse partial(contentType(file), f.read(last - first + 1), Status::PartialContent);
        partial.addHeader("Content-Range",
                          QStringLiteral("bytes %1-%2/%3").arg(first).arg(last).arg(size).toLatin1());
        partial.addHeader("Accept-Ranges", "bytes");
        return partial;
    }
    QHttpServerResponse whole(contentType(file), f.readAll(), Status::Ok);
    whole.addHeader("Accept-Ranges", "bytes");
    return whole;
}
