/*
 * Answers the account and student requests of a signed-in customer. A handler reads its fields
 * from the request, returns the request's failure if reading went wrong, checks the values and the
 * ownership of the child, and only then changes the stores. Both child forms share
 * readChildForm(), while the birthday is read separately because a first profile sends a typed age
 * instead. Where an account or child is removed, its sessions are ended first.
 */
#include "AccountRoutes.h"

#include <QDate>
#include <QJsonArray>
#include <QRegularExpression>

namespace {

// Accepts "1" to "99" without a leading zero, so "0", "07" and "100" are refused.
bool validAge(const QString& age) {
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]?$"));
    return pattern.match(age).hasMatch();
}

} // namespace

// The handlers capture this object, so it must live as long as the router may call them.
void AccountRoutes::addTo(ApiRouter& router) {
    const auto signedIn = ApiRouter::Access::SignedIn;
    router.add(QStringLiteral("/customer/customerCancel"), signedIn,
               [this](ApiRequest& r) { return cancelAccount(r); });
    router.add(QStringLiteral("/customer/info/getInfo"), signedIn,
               [this](ApiRequest& r) { return ApiReply::success(accountView(r).profile(*account(r))); });
    router.add(QStringLiteral("/customer/info/edit"), signedIn,
               [this](ApiRequest& r) { return editProfile(r); });
    router.add(QStringLiteral("/student/list"), signedIn, [this](ApiRequest& r) { return listChildren(r); });
    router.add(QStringLiteral("/customer/login/choiceStudent"), signedIn,
               [this](ApiRequest& r) { return chooseChild(r); });
    router.add(QStringLiteral("/student/delete"), signedIn, [this](ApiRequest& r) { return deleteChild(r); });
    router.add(QStringLiteral("/student/update"), signedIn, [this](ApiRequest& r) { return updateChild(r); });
    router.add(QStringLiteral("/student/insert"), signedIn, [this](ApiRequest& r) { return insertChild(r); });
}

bool AccountRoutes::validPicture(const QString& url) {
    return url.isEmpty() || url.startsWith(QLatin1String("http://")) ||
           url.startsWith(QLatin1String("https://"));
}

ApiReply AccountRoutes::cancelAccount(ApiRequest& request) {
    const AccountRecord* a = account(request);
    // All children are checked before anything is ended or removed, so a refusal leaves the
    // account as it was. Status 1 is a lesson in progress, and one such lesson of one child is
    // enough to refuse.
    for (const ChildRecord& child : a->children) {
        for (const Lesson* lesson : m.schedule.lessonsOf(child.id)) {
            if (ScheduleData::status(*lesson, request.now()) == 1) {
                return ApiReply::failure(
                    ApiReply::CancelRefused,
                    QStringLiteral("%1正在上课，暂时不能注销账号，请在课程结束后再试").arg(child.name));
            }
        }
    }
    // Copied out because the record behind the pointer goes away with the account.
    const QString customerId = a->customerId;
    m.sessions.endAccount(customerId);
    m.accounts.removeAccount(customerId);
    return ApiReply::success();
}

// Only the keys present in the request are collected, so the others keep their values. All checks
// come before the single setProfile() call, so one bad value means that none is stored.
ApiReply AccountRoutes::editProfile(ApiRequest& request) {
    QHash<QString, QString> values;
    for (const QString& key : AccountRecord::editableKeys()) {
        if (request.has(key)) {
            values.insert(key, request.optionalText(key));
        }
    }
    if (request.failed()) {
        return request.failure();
    }
    if (values.isEmpty()) {
        return ApiReply::failure(ApiReply::BadRequest, QStringLiteral("没有要修改的资料"));
    }
    const QString countryId = values.value(QStringLiteral("countryId"));
    // An absent key and an empty value look the same here, and both skip the check; the same holds
    // for the age and the picture below.
    if (!countryId.isEmpty() && !m.countries.contains(countryId)) {
        return ApiReply::failure(ApiReply::NotFound, QStringLiteral("国家不存在"));
    }
    const QString age = values.value(QStringLiteral("age"));
    if (!age.isEmpty() && !validAge(age)) {
        return ApiReply::failure(ApiReply::BadRequest, QStringLiteral("年龄应为1到99之间的整数"));
    }
    if (!validPicture(values.value(QStringLiteral("headPic")))) {
        return ApiReply::failure(ApiReply::BadRequest, QStringLiteral("头像地址不正确"));
    }
    m.accounts.setProfile(request.session().customerId, values);
    return ApiReply::success();
}

ApiReply AccountRoutes::listChildren(ApiRequest& request) {
    const AccountView view = accountView(request);
    QJsonArray list;
    for (const ChildRecord& child : account(request)->children) {
        list.append(view.childRecord(child));
    }
    return ApiReply::success(list);
}

ApiReply AccountRoutes::chooseChild(ApiRequest& request) {
    const QString customerId = request.text(QStringLiteral("customerId"));
    const QString studentId = request.text(QStringLiteral("studentId"));
    if (request.failed()) {
        return request.failure();
    }
    // The customer named in the form must be the one signed in; the session decides, not the form.
    if (customerId != request.session().customerId) {
        return ApiReply::failure(ApiReply::NotAllowed, QStringLiteral("账号与登录信息不一致"));
    }
    if (!ownChild(request, studentId)) {
        return unknownStudent();
    }
    // The chosen child belongs to the session opened here, so the client has to go on with the
    // returned token.
    const QString token = m.sessions.open(customerId, studentId);
    return ApiReply::success(
        QJsonObject{{QStringLiteral("token"), token}, {QStringLiteral("studentId"), studentId}});
}

ApiReply AccountRoutes::deleteChild(ApiRequest& request) {
    const QString studentId = request.text(QStringLiteral("studentId"));
    if (request.failed()) {
        return request.failure();
    }
    if (!ownChild(request, studentId)) {
        return unknownStudent();
    }
    // The child this session was opened for cannot be deleted; the client must choose another one
    // first.
    if (studentId == request.session().studentId) {
        return ApiReply::failure(ApiReply::NotAllowed, QStringLiteral("不能删除选中孩子信息"));
    }
    m.sessions.endChild(studentId);
    m.accounts.removeChild(request.session().customerId, studentId);
    return ApiReply::success();
}

// Fills the fields common to both forms. The child is written to even when a check fails, so a
// caller must drop it when this returns false.
bool AccountRoutes::readChildForm(ApiRequest& request, ChildRecord& child) const {
    // One or two numbers of one or two digits: "3" and "3,12" match, "3," and "1,2,3" do not.
    static const QRegularExpression levels(QStringLiteral("^\\d{1,2}(,\\d{1,2})?$"));
    const QString name = request.text(QStringLiteral("name"));
    const QString sex = request.text(QStringLiteral("sex"));
    const QString educationLevelIds = request.text(QStringLiteral("educationLevelIds"));
    const QString headPic = request.text(QStringLiteral("headPic"));
    // Read along with the others, but its value is not kept.
    request.number(QStringLiteral("registerSource"));
    if (request.failed()) {
        return false;
    }
    // The length is measured before trimming, so spaces around the name count towards the 20.
    if (name.trimmed().isEmpty() || name.size() > 20) {
        request.fail(ApiReply::BadRequest, QStringLiteral("姓名不能为空，且不能超过20个字"));
    } else if (sex != QLatin1String("1") && sex != QLatin1String("2")) {
        request.fail(ApiReply::BadRequest, QStringLiteral("性别不正确"));
    } else if (!levels.match(educationLevelIds).hasMatch()) {
        request.fail(ApiReply::BadRequest, QStringLiteral("中文水平或识字量不正确"));
    } else if (!validPicture(headPic)) {
        request.fail(ApiReply::BadRequest, QStringLiteral("头像地址不正确"));
    }
    child.name = name.trimmed();
    child.sex = sex;
    child.educationLevelIds = educationLevelIds;
    child.headPic = headPic;
    return !request.failed();
}

namespace {

// A "yyyy-MM-dd" day that is not in the future; false (and the request failed) otherwise.
bool readBirthday(ApiRequest& request, ChildRecord& child) {
    const QString birthday = request.text(QStringLiteral("birthday"));
    const QDate day = QDate::fromString(birthday, QStringLiteral("yyyy-MM-dd"));
    // An earlier failure is left in place rather than replaced by the birthday message. A day such
    // as 2024-02-30 gives an invalid QDate and is refused; today is accepted.
    if (!request.failed() && (!day.isValid() || day > QDate::currentDate())) {
        request.fail(ApiReply::BadRequest, QStringLiteral("生日格式不正确，应为yyyy-MM-dd且不晚于今天"));
    }
    child.birthday = birthday;
    // The birthday now determines the age, so one typed in a first profile must not remain beside
    // it.
    child.age.clear();
    return !request.failed();
}

} // namespace

ApiReply AccountRoutes::updateChild(ApiRequest& request) {
    const QString id = request.text(QStringLiteral("id"));
    // When the id could not be read, the code goes on with an empty record; readChildForm() then
    // returns false because the request has already failed, and that failure is the reply.
    const ChildRecord* existing = request.failed() ? nullptr : ownChild(request, id);
    if (!request.failed() && !existing) {
        return unknownStudent();
    }
    // Starting from a copy keeps what the form does not carry, such as the country and the
    // invitation code.
    ChildRecord child = existing ? *existing : ChildRecord();
    if (!readChildForm(request, child) || !readBirthday(request, child)) {
        return request.failure();
    }
    m.accounts.saveChild(request.session().customerId, child);
    return ApiReply::success();
}

ApiReply AccountRoutes::insertChild(ApiRequest& request) {
    const AccountRecord* a = account(request);
    ChildRecord child;
    if (!readChildForm(request, child)) {
        return request.failure();
    }
    // The presence of "countryId" tells the two forms apart: with it come a country and a typed
    // age, without it a birthday and an optional invitation code.
    const bool firstProfile = request.has(QStringLiteral("countryId"));
    if (firstProfile) {
        child.countryId = request.text(QStringLiteral("countryId"));
        child.age = request.text(QStringLiteral("age"));
        if (request.failed()) {
            return request.failure();
        }
        if (!m.countries.contains(child.countryId)) {
            return ApiReply::failure(ApiReply::NotFound, QStringLiteral("国家不存在"));
        }
        if (!validAge(child.age)) {
            return ApiReply::failure(ApiReply::BadRequest, QStringLiteral("年龄应为1到99之间的整数"));
        }
    } else {
        child.invitationCode = request.optionalText(QStringLiteral("invitationCode"));
        if (!readBirthday(request, child)) {
            return request.failure();
        }
    }
    // The first profile fills the account's only child while it has no country yet.
    if (firstProfile && a->children.size() == 1 && a->children.first().countryId.isEmpty()) {
        // Taking over the id directs the save at the existing child. Its invitation code is
        // carried along because this form does not read one. The limit below is not applied here,
        // as no child is added.
        child.id = a->children.first().id;
        child.invitationCode = a->children.first().invitationCode;
    } else if (a->children.size() >= AccountStore::kMaxChildren) {
        return ApiReply::failure(ApiReply::LimitReached, QStringLiteral("最多添加三个学生"));
    }
    // A new child has no id until it is saved, so the id is taken from the returned record and not
    // from the local one.
    const ChildRecord& saved = m.accounts.saveChild(a->customerId, child);
    m.users.add(saved.id);
    return ApiReply::success(QJsonObject{{QStringLiteral("id"), saved.id}});
}
