/*
 * Asks the sandbox for the lesson by an HTTP post and turns its answer into a TeacherClassroom.
 * fetch() checks the address, sends the account data and unwraps the reply's envelope; fromJson()
 * then checks the data inside it. Each stage that fails gives its own reason to the failure
 * callback, and the ready callback gets only a classroom that passed the checks.
 */
#include "TeacherClassroom.h"

#include "TeacherOptions.h"

#include "platform/NetworkPolicy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {

constexpr int kRequestTimeoutMs = 10000;

} // namespace

bool TeacherClassroom::hasStudent(const QString& userId) const {
    return std::any_of(students.begin(), students.end(),
                       [&](const Student& s) { return s.userId == userId; });
}

// An id that is not on the roster gives an empty name, the same as a student who was listed
// without one.
QString TeacherClassroom::nameOf(const QString& userId) const {
    for (const Student& s : students) {
        if (s.userId == userId) {
            return s.name;
        }
    }
    return QString();
}

std::optional<TeacherClassroom> TeacherClassroom::fromJson(const QJsonObject& data, QString* error) {
    TeacherClassroom c;
    const auto text = [&](const char* key, QString* into) {
        const QJsonValue value = data.value(QLatin1String(key));
        // A required key must hold a non-empty text. The calls below are chained with ||, so the
        // first key that fails stops the rest and its name is the one in the error.
        if (!value.isString() || value.toString().isEmpty()) {
            *error = QStringLiteral("the classroom has no \"%1\"").arg(QLatin1String(key));
            return false;
        }
        *into = value.toString();
        return true;
    };
    QString appId;
    if (!text("lessonId", &c.lessonId) || !text("ownerAccount", &c.ownerAccount) ||
        !text("groupId", &c.boardGroupId) || !text("chatGroupId", &c.chatGroupId) ||
        !text("sdkAppId", &appId)) {
        return std::nullopt;
    }
    // The three names are optional and stay empty when they are missing.
    c.lessonName = data.value(QLatin1String("lessonName")).toString();
    c.className = data.value(QLatin1String("className")).toString();
    c.teacherName = data.value(QLatin1String("teacherName")).toString();
    // toInt() gives 0 for a missing key and also for a number sent as text, so "12" in quotes is
    // refused by the check below, while 12 is accepted.
    c.roomId = data.value(QLatin1String("roomId")).toInt();
    c.appId = appId.toInt();
    if (c.roomId <= 0) {
        *error = QStringLiteral("the classroom has no room id");
        return std::nullopt;
    }
    for (const QJsonValue& value : data.value(QLatin1String("students")).toArray()) {
        const QJsonObject student = value.toObject();
        const QString id = student.value(QLatin1String("userId")).toString();
        // An entry without a user id is left out, since commands address students by that id. A
        // missing list gives an empty class, not an error.
        if (!id.isEmpty()) {
            c.students.append({id, student.value(QLatin1String("name")).toString()});
        }
    }
    return c;
}

void TeacherClassroom::fetch(const TeacherOptions& options, QObject* context, Ready ready, Failed failed) {
    const QUrl url(options.apiBase + QStringLiteral("/teacher/classroom"));
    if (!url.isValid() || !NetworkPolicy::isAllowedUrl(url)) {
        // Queued, so that the failure arrives after fetch() has returned, just as a network answer
        // would, and is dropped if the context is destroyed first.
        QMetaObject::invokeMethod(
            context,
            [failed, url] {
                failed(QStringLiteral("%1 is no https or loopback address").arg(url.toString()));
            },
            Qt::QueuedConnection);
        return;
    }
    // As a child of the context, the manager goes with it, and takes an unfinished reply along.
    auto* network = new QNetworkAccessManager(context);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A transfer that stalls this long is aborted and ends in the error branch below.
    request.setTransferTimeout(kRequestTimeoutMs);
    const QJsonObject body{{QStringLiteral("classTimetableId"), options.lessonId},
                           {QStringLiteral("account"), options.account},
                           {QStringLiteral("userSig"), options.password}};
    QNetworkReply* reply = network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, network, ready, failed] {
        // The reply is still emitting its signal here, so both objects are deleted later from the
        // event loop.
        reply->deleteLater();
        network->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            failed(QStringLiteral("the sandbox did not answer: %1").arg(reply->errorString()));
            return;
        }
        // A body that is no JSON object gives an empty envelope, whose code reads as 0 and is
        // therefore refused below.
        const QJsonObject envelope = QJsonDocument::fromJson(reply->readAll()).object();
        if (envelope.value(QLatin1String("code")).toInt() != 200) {
            failed(QStringLiteral("the sandbox refused: %1 %2")
                       .arg(envelope.value(QLatin1String("code")).toInt())
                       .arg(envelope.value(QLatin1String("msg")).toString()));
            return;
        }
        QString error;
        const std::optional<TeacherClassroom> classroom =
            fromJson(envelope.value(QLatin1String("data")).toObject(), &error);
        if (!classroom) {
            failed(error);
            return;
        }
        ready(*classroom);
    });
}
