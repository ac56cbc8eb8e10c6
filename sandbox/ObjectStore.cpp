/*
 * Issues temporary credentials and keeps them, like the uploaded objects, in memory. A client
 * first gets a credential from issueCredential() and then signs its upload with it; put() finds
 * the credential by its secret id, recomputes the signature and stores the body under its key.
 * put() and get() both take their path through parse(), so they agree on what a key is. The caller
 * passes in the time in seconds, and expiry and date checks rest on that value.
 */
#include "ObjectStore.h"

#include "SandboxConsole.h"
#include "SandboxCrypto.h"
#include "StaticFiles.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>

namespace {

using Status = QHttpServerResponse::StatusCode;

QByteArray encodeSegment(const QString& segment) {
    static const QByteArray unreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : segment.toUtf8()) {
        if (unreserved.contains(c)) {
            out.append(c);
        } else {
            // A plain char may be negative, which would index outside hex; as unsigned, the two
            // bytes of "é" give "%C3%A9".
            const auto byte = static_cast<unsigned char>(c);
            out.append('%').append(hex[byte >> 4]).append(hex[byte & 0xF]);
        }
    }
    return out;
}

// Looks at a segment after decoding, so a separator or dot name that arrived percent-encoded is
// caught as well. The limit of 255 counts UTF-16 units, not bytes.
bool safeSegment(const QString& segment) {
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..") ||
        segment.size() > 255) {
        return false;
    }
    for (const QChar c : segment) {
        if (c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0x7F) {
            return false;
        }
    }
    return true;
}

} // namespace

ObjectStore::ObjectStore(QString bucket, qint64 lifetimeSeconds)
    : m_bucket(std::move(bucket)), m_lifetime(lifetimeSeconds) {
}

// Works on decoded segments, so the signed path does not depend on how the client escaped the
// request: "a b.png" always becomes "a%20b.png".
QByteArray ObjectStore::canonicalPath(const QString& bucket, const QStringList& keySegments) {
    QByteArray path = '/' + encodeSegment(bucket);
    for (const QString& segment : keySegments) {
        path += '/' + encodeSegment(segment);
    }
    return path;
}

// Takes "bucket/key" without a leading slash: "b/headpic/student/x.png" gives bucket "b" and key
// "headpic/student/x.png". A refused path may leave bucket and segments partly filled, so callers
// must look at valid first.
ObjectStore::Target ObjectStore::parse(const QByteArray& path) {
    Target target;
    const QList<QByteArray> raw = path.split('/');
    if (raw.size() < 2) {
        return target;
    }
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // Decoding comes after the split, so "%2F" cannot add a segment; it turns into a slash
        // inside one, which safeSegment() refuses.
        const QString segment = QString::fromUtf8(QByteArray::fromPercentEncoding(raw[i]));
        if (!safeSegment(segment)) {
            return target;
        }
        if (i == 0) {
            target.bucket = segment;
        } else {
            target.segments.append(segment);
        }
    }
    target.key = target.segments.join(QLatin1Char('/'));
    target.valid = true;
    return target;
}

QHttpServerResponse ObjectStore::refusal(int status, const char* reason, const QString& msg) {
    const QJsonObject body{{QStringLiteral("code"), QLatin1String(reason)}, {QStringLiteral("msg"), msg}};
    return QHttpServerResponse(QByteArrayLiteral("application/json; charset=utf-8"),
                               QJsonDocument(body).toJson(QJsonDocument::Compact), Status(status));
}

void ObjectStore::forgetExpired(qint64 nowSeconds) {
    // An expired credential is kept for another hour so that a late upload is told it expired, not
    // that it is unknown. With an expiry at 1800, the entry goes at the first issue after 5400.
    m_credentials.removeIf([&](const auto& it) { return it.value().expiredTime + 3600 < nowSeconds; });
}

QJsonObject ObjectStore::issueCredential(const QString& fileDir, const QString& endpoint, qint64 nowSeconds) {
    forgetExpired(nowSeconds);
    Credential c;
    c.secretId = QStringLiteral("SB") + QString::fromLatin1(SandboxCrypto::randomHex(12));
    c.secretKey = QString::fromLatin1(SandboxCrypto::randomHex(20));
    c.sessionToken = QString::fromLatin1(SandboxCrypto::randomHex(24));
    c.fileDir = fileDir;
    c.startTime = nowSeconds;
    // The end is fixed here, so setLifetime() affects only credentials issued later.
    c.expiredTime = nowSeconds + m_lifetime;
    m_credentials.insert(c.secretId, c);
    const QString expiration = QDateTime::fromSecsSinceEpoch(c.expiredTime, Qt::UTC)
                                   .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    return QJsonObject{
        {QStringLiteral("region"), endpoint},
        {QStringLiteral("bucket"), m_bucket},
        {QStringLiteral("fileDir"), fileDir},
        {QStringLiteral("startTime"), QString::number(c.startTime)},
        {QStringLiteral("expiredTime"), QString::number(c.expiredTime)},
        {QStringLiteral("expiration"), expiration},
        {QStringLiteral("requestId"), QString::fromLatin1(SandboxCrypto::randomHex(8))},
        {QStringLiteral("credentials"), QJsonObject{{QStringLiteral("tmpSecretId"), c.secretId},
                                                    {QStringLiteral("tmpSecretKey"), c.secretKey},
                                                    {QStringLiteral("sessionToken"), c.sessionToken}}}};
}

// Runs its checks in a fixed order: path, bucket, headers, credential, expiry, prefix, signature,
// date, digest, space. Nothing is stored or counted until all of them have passed, so a refused
// upload leaves the store as it was.
QHttpServerResponse ObjectStore::put(const QHttpServerRequest& request, const QByteArray& path,
                                     qint64 nowSeconds) {
    const Target target = parse(path);
    if (!target.valid || target.segments.isEmpty()) {
        return refusal(400, "BadKey", QStringLiteral("对象路径不正确"));
    }
    if (target.bucket != m_bucket) {
        return refusal(404, "UnknownBucket", QStringLiteral("存储桶不存在"));
    }
    const QByteArray secretId = request.value("X-Credential");
    const QByteArray token = request.value("X-Security-Token");
    const QByteArray date = request.value("X-Date");
    const QByteArray contentSha = request.value("X-Content-Sha256");
    const QByteArray authorization = request.value("Authorization");
    if (secretId.isEmpty() || token.isEmpty() || date.isEmpty() || contentSha.isEmpty() ||
        !authorization.startsWith("HMAC-SHA256 ")) {
        return refusal(400, "NoSignature", QStringLiteral("缺少签名信息"));
    }
    const auto it = m_credentials.constFind(QString::fromUtf8(secretId));
    // The end check must come first, since the iterator may be read only if the id was found. An
    // unknown id and a wrong token get the same answer.
    if (it == m_credentials.constEnd() || !SandboxCrypto::sameBytes(it->sessionToken.toUtf8(), token)) {
        return refusal(403, "UnknownCredential", QStringLiteral("临时凭证无效"));
    }
    // This refers into m_credentials, so nothing below may add or remove credentials while it is
    // in use.
    const Credential& credential = *it;
    if (nowSeconds >= credential.expiredTime) {
        return refusal(403, "ExpiredCredential", QStringLiteral("临时凭证已过期"));
    }
    // The added slash makes the prefix end at a segment: "headpic/student" does not cover
    // "headpic/students/x.png".
    if (!target.key.startsWith(credential.fileDir + QLatin1Char('/'))) {
        return refusal(403, "OutsideFileDir", QStringLiteral("对象路径不在授权目录内"));
    }
    // Date and digest enter as the raw header text; reformatting either one here would break the
    // signature.
    const QByteArray stringToSign =
        "PUT\n" + canonicalPath(target.bucket, target.segments) + '\n' + date + '\n' + contentSha;
    const QByteArray expected = SandboxCrypto::hmacSha256Hex(credential.secretKey.toUtf8(), stringToSign);
    // The prefix "HMAC-SHA256 " checked above is 12 characters long, and what follows it is the
    // hex signature, accepted in either letter case.
    if (!SandboxCrypto::sameBytes(expected, authorization.mid(12).trimmed().toLower())) {
        return refusal(403, "BadSignature", QStringLiteral("签名不正确"));
    }
    bool dateOk = false;
    // At a server time of 10000, dates from 9100 to 10900 pass, both ends included.
    const qint64 seconds = date.toLongLong(&dateOk);
    // Compared without subtracting from the date: a date near the ends of the 64-bit range must
    // not wrap around into the allowed skew.
    if (!dateOk || seconds < nowSeconds - kMaxDateSkewSeconds || seconds > nowSeconds + kMaxDateSkewSeconds) {
        return refusal(403, "DateOutOfRange", QStringLiteral("请求时间与服务器时间相差过大"));
    }
    const QByteArray body = request.body();
    // The signature covers only the digest header, so this comparison is what ties the body to it.
    if (!SandboxCrypto::sameBytes(SandboxCrypto::sha256Hex(body), contentSha.toLower())) {
        return refusal(400, "DigestMismatch", QStringLiteral("内容校验值不符"));
    }
    // A missing key yields an empty entry and so 0. An overwrite counts only the difference: 300
    // bytes over 500 lower the total by 200.
    const qint64 previous = m_objects.value(target.key).data.size();
    if (m_storedBytes - previous + body.size() > kMaxStoredBytes) {
        return refusal(507, "StoreFull", QStringLiteral("存储空间已满"));
    }
    m_storedBytes += body.size() - previous;
    // The type comes from the key, not from a request header, and get() sends it back unchanged.
    m_objects.insert(target.key, {body, StaticFiles::contentType(target.key)});
    SandboxConsole::line(QStringLiteral("STORED %1 %2 %3")
                             .arg(target.key)
                             .arg(body.size())
                             .arg(QString::fromLatin1(contentSha.toLower())));
    const QJsonObject reply{{QStringLiteral("code"), 200},
                            {QStringLiteral("msg"), QStringLiteral("上传成功")}};
    return QHttpServerResponse(QByteArrayLiteral("application/json; charset=utf-8"),
                               QJsonDocument(reply).toJson(QJsonDocument::Compact), Status::Ok);
}

QHttpServerResponse ObjectStore::get(const QByteArray& path) const {
    const Target target = parse(path);
    if (!target.valid || target.bucket != m_bucket || target.segments.isEmpty()) {
        return refusal(404, "NotFound", QStringLiteral("对象不存在"));
    }
    // Must match the prefix in CommonRoutes::kLogDir. It is tested before the lookup, so the
    // answer is the same whether or not the log exists.
    if (target.segments.first() == QLatin1String("logfile")) {
        return refusal(403, "NotPublic", QStringLiteral("日志文件不可公开读取"));
    }
    const auto it = m_objects.constFind(target.key);
    if (it == m_objects.constEnd()) {
        return refusal(404, "NotFound", QStringLiteral("对象不存在"));
    }
    return QHttpServerResponse(it->contentType, it->data, Status::Ok);
}
