/*
 * Handles sign-in, registration and password reset, all open to callers without a session.
 * Registration and reset take two requests: sendCode() issues a code for one purpose, and the
 * second request must present it for that same purpose. Login and registration finish by opening a
 * session and returning its token, while a reset ends the account's sessions.
 */
#include "SignInRoutes.h"

#include "SandboxConsole.h"

void SignInRoutes::addTo(ApiRouter& router) {
    const auto open = ApiRouter::Access::Open;
    router.add(QStringLiteral("/customer/login"), open, [this](ApiRequest& r) { return login(r); });
    router.add(QStringLiteral("/customer/sendPhoneLoginVerifyCode"), open,
               [this](ApiRequest& r) { return sendCode(r, SmsCodes::Purpose::Register); });
    router.add(QStringLiteral("/customer/register"), open,
               [this](ApiRequest& r) { return registerAccount(r); });
    router.add(QStringLiteral("/customer/info/setPwd/sendVerifyCode"), open,
               [this](ApiRequest& r) { return sendCode(r, SmsCodes::Purpose::ResetPassword); });
    router.add(QStringLiteral("/customer/info/resetPwd"), open,
               [this](ApiRequest& r) { return resetPassword(r); });
}

ApiReply SignInRoutes::login(ApiRequest& request) {
    const QString phone = request.text(QStringLiteral("phone"));
    const QString phoneCode = request.text(QStringLiteral("phoneCode"));
    const QString password = request.text(QStringLiteral("password"));
    // The parameter is read like the others, so a failure in reading it fails the login, but its
    // value is not used.
    request.text(QStringLiteral("signUpType"));
    if (request.failed()) {
        return request.failure();
    }
    const AccountRecord* account = m.accounts.byPhone(phone);
    // The null test must come first, as the later tests dereference the account. An unknown phone,
    // another dial code and a wrong password share one reply. The received code goes through
    // dialCode() because registerAccount() stores it in that form.
    if (!account || SmsCodes::dialCode(phoneCode) != account->phoneCode ||
        !account->checkPassword(password)) {
        return ApiReply::failure(ApiReply::WrongPassword, QStringLiteral("账号或密码错误"));
    }
    // An account without children gets an empty child id, which SessionStore accepts as a session
    // that is not tied to a child.
    const QString firstChild = account->children.isEmpty() ? QString() : account->children.first().id;
    const QString token = m.sessions.open(account->customerId, firstChild);
    return ApiReply::success(accountView(request).signInReply(*account, token));
}

// The two purposes need opposite conditions: registering requires a phone without an account,
// resetting one that has an account. No code is issued when the condition fails.
ApiReply SignInRoutes::sendCode(ApiRequest& request, SmsCodes::Purpose purpose) {
    const QString phone = request.text(QStringLiteral("phone"));
    const QString phoneCode = request.text(QStringLiteral("phoneCode"));
    if (request.failed()) {
        return request.failure();
    }
    if (!validPhone(phone)) {
        return ApiReply::failure(ApiReply::BadRequest, QStringLiteral("手机号格式不正确"));
    }
    const bool registered = m.accounts.byPhone(phone) != nullptr;
    if (purpose == SmsCodes::Purpose::Register && registered) {
        return ApiReply::failure(ApiReply::PhoneTaken, QStringLiteral("该手机号已注册，请直接登录"));
    }
    if (purpose == SmsCodes::Purpose::ResetPassword && !registered) {
        return ApiReply::failure(ApiReply::PhoneUnknown, QStringLiteral("该手机号未注册"));
    }
    const QString code = m.sms.issue(purpose, phoneCode, phone, request.now());
    // The console line stands in for a text message; the reply itself does not contain the code.
    SandboxConsole::line(QStringLiteral("SMS %1 %2").arg(phone, code));
    return ApiReply::success();
}

ApiReply SignInRoutes::registerAccount(ApiRequest& request) {
    const QString phone = request.text(QStringLiteral("phone"));
    const QString phoneCode = request.text(QStringLiteral("phoneCode"));
    const QString code = request.text(QStringLiteral("verifyCode"));
    const QString password = request.text(QStringLiteral("password"));
    request.number(QStringLiteral("registerSource"));
    if (request.failed()) {
        return request.failure();
    }
    if (!validPhone(phone)) {
        return ApiReply::failure(ApiReply::BadRequest, QStringLiteral("手机号格式不正确"));
    }
    if (password.isEmpty()) {
        return ApiReply::failure(ApiReply::BadRequest, QStringLiteral("密码不能为空"));
    }
    // Checked again although sendCode() did so, because the phone may have been registered since
    // the code was issued.
    if (m.accounts.byPhone(phone)) {
        return ApiReply::failure(ApiReply::PhoneTaken, QStringLiteral("该手机号已注册，请直接登录"));
    }
    if (!m.sms.check(SmsCodes::Purpose::Register, phoneCode, phone, code, request.now())) {
        return ApiReply::failure(ApiReply::WrongCode, QStringLiteral("验证码错误或已过期"));
    }
    // The code is consumed after all checks have passed, so a request refused for its password or
    // phone does not use it up.
    m.sms.consume(SmsCodes::Purpose::Register, phoneCode, phone);
    const AccountRecord& account = m.accounts.create(phone, SmsCodes::dialCode(phoneCode), password);
    // first() needs a non-empty list, so this relies on create() giving the new account a child.
    // The id is copied and then used for both the user entry and the session.
    const QString childId = account.children.first().id;
    m.users.add(childId);
    const QString token = m.sessions.open(account.customerId, childId);
    return ApiReply::success(accountView(request).signInReply(account, token));
}

ApiReply SignInRoutes::resetPassword(ApiRequest& request) {
    const QString phone = request.text(QStringLiteral("phone"));
    const QString phoneCode = request.text(QStringLiteral("phoneCode"));
    const QString code = request.text(QStringLiteral("verifyCode"));
    const QString password = request.text(QStringLiteral("password"));
    const QString password2 = request.text(QStringLiteral("password2"));
    if (request.failed()) {
        return request.failure();
    }
    if (password.isEmpty()) {
        return ApiReply::failure(ApiReply::BadRequest, QStringLiteral("密码不能为空"));
    }
    // Compared before the account and code are looked at, so a mistyped repetition leaves the code
    // unconsumed.
    if (password != password2) {
        return ApiReply::failure(ApiReply::BadRequest, QStringLiteral("两次密码不一致"));
    }
    const AccountRecord* account = m.accounts.byPhone(phone);
    if (!account) {
        return ApiReply::failure(ApiReply::PhoneUnknown, QStringLiteral("该手机号未注册"));
    }
    if (!m.sms.check(SmsCodes::Purpose::ResetPassword, phoneCode, phone, code, request.now())) {
        return ApiReply::failure(ApiReply::WrongCode, QStringLiteral("验证码错误或已过期"));
    }
    m.sms.consume(SmsCodes::Purpose::ResetPassword, phoneCode, phone);
    // The id is copied before the account store is changed, so the calls below do not depend on
    // the account pointer staying valid.
    const QString customerId = account->customerId;
    m.accounts.setPassword(customerId, password);
    // Tokens handed out under the old password stop passing SessionStore::check(). The reply
    // brings no new token, so the user has to log in again.
    m.sessions.endAccount(customerId);
    return ApiReply::success();
}
