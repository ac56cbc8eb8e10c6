#include "cloud/im/ImErrorTable.h"

#include "cloud/im/ImCode.h"

#include <QHash>

namespace {

const QHash<int, QString>& table() {
    static const QHash<int, QString> texts{
        {ImCode::ConnectFailed, QStringLiteral("无法连接到消息服务器，请检查网络")},
        {ImCode::Timeout, QStringLiteral("请求超时，请稍后重试")},
        {ImCode::NotInitialised, QStringLiteral("消息服务尚未初始化")},
        {ImCode::NotLoggedIn, QStringLiteral("尚未登录消息服务，请先登录")},
        {ImCode::Disconnected, QStringLiteral("网络连接已断开，消息未发送")},
        {ImCode::AccountBusy, QStringLiteral("已登录其他账号，请先退出登录")},
        {ImCode::InvalidParameter, QStringLiteral("参数无效")},
        {ImCode::InvalidPayload, QStringLiteral("自定义消息内容格式错误")},
        {ImCode::InvalidImage, QStringLiteral("图片文件无效或无法读取")},
        {ImCode::MessageTooLong, QStringLiteral("消息内容过长")},
        {ImCode::UploadFailed, QStringLiteral("图片上传失败，请重试")},
        {ImCode::FileTooLarge, QStringLiteral("图片文件过大")},
        {ImCode::MessageNotFound, QStringLiteral("消息不存在或已删除")},
        {ImCode::Cancelled, QStringLiteral("操作已取消")},
        {ImCode::AuthFailed, QStringLiteral("账号或签名错误，登录失败")},
        {ImCode::KickedOffline, QStringLiteral("账号已在其他地方登录")},
        {ImCode::ServerError, QStringLiteral("服务器内部错误，请稍后重试")},
        {ImCode::PermissionDenied, QStringLiteral("没有权限执行此操作")},
        {ImCode::NotGroupMember, QStringLiteral("不是群组成员，无法操作")},
        {ImCode::GroupNotFound, QStringLiteral("群组不存在")},
        {ImCode::AlreadyGroupMember, QStringLiteral("已经是群组成员")},
        {ImCode::NicknameConflict, QStringLiteral("群内已有同名成员")},
        {ImCode::PeerUnavailable, QStringLiteral("对方账号不存在或不在线")},
    };
    return texts;
}

} // namespace

QString ImErrorTable::textFor(int code, const QString& description) {
    return table().value(code, description);
}

bool ImErrorTable::contains(int code) {
    return table().contains(code);
}

QList<int> ImErrorTable::codes() {
    QList<int> all = table().keys();
    std::sort(all.begin(), all.end());
    return all;
}
