/*
 * Turns a picture name into a compiled-in resource and loads it. A name goes through one constant
 * hash to a file below ":/images/", and imageNamed builds its pixmap from the path that
 * resourcePath returns. An unknown name passes through both steps as an empty value, so neither
 * needs an error path. A new picture needs an entry in the hash, whose value is the path relative
 * to ":/images/".
 */
#include "core/NSImage.h"

#include <QHash>

namespace {

// Built on the first call and kept until the program ends, so returning a reference is fine; C++
// guarantees that a static local is initialised once even when threads race for it. Lookups are
// exact, spaces and suffixes included: "对勾" and "对勾 (2)" are two entries with different files, as
// are "课表" and "课表1". A key must therefore be copied character for character from the place that
// uses it.
const QHash<QString, QString>& table() {
    static const QHash<QString, QString> names{
        // Sign-in forms.
        {QStringLiteral("对勾 (2)"), QStringLiteral("signin/tick_on.png")},
        {QStringLiteral("圆角矩形 2"), QStringLiteral("signin/tick_off.png")},
        {QStringLiteral("睁眼"), QStringLiteral("signin/eye_open.png")},
        {QStringLiteral("闭眼"), QStringLiteral("signin/eye_closed.png")},
        {QStringLiteral("协议选中"), QStringLiteral("signin/agree_on.png")},
        {QStringLiteral("协议未选中"), QStringLiteral("signin/agree_off.png")},
        {QStringLiteral("矩形 18 副本 7 拷贝 4"), QStringLiteral("signin/radio_on.png")},
        {QStringLiteral("椭圆 2 副本 3 拷贝 4"), QStringLiteral("signin/radio_off.png")},
        {QStringLiteral("形状 13"), QStringLiteral("signin/level_on.png")},
        {QStringLiteral("圆角矩形 17"), QStringLiteral("signin/level_off.png")},
        {QStringLiteral("相机"), QStringLiteral("signin/camera.png")},
        {QStringLiteral("登录顶部图"), QStringLiteral("signin/login_top.png")},
        {QStringLiteral("下拉"), QStringLiteral("signin/arrow_down.png")},
        {QStringLiteral("删除"), QStringLiteral("signin/delete_row.png")},
        {QStringLiteral("关闭"), QStringLiteral("signin/close.png")},
        {QStringLiteral("关闭白色"), QStringLiteral("signin/close_white.png")},
        {QStringLiteral("最小化"), QStringLiteral("signin/minimise.png")},
        {QStringLiteral("最大化"), QStringLiteral("signin/zoom.png")},
        // Home window.
        {QStringLiteral("Student_Default"), QStringLiteral("home/student_default.png")},
        {QStringLiteral("账号默认头像"), QStringLiteral("home/account_default.png")},
        {QStringLiteral("课表"), QStringLiteral("home/schedule_tab.png")},
        {QStringLiteral("课表1"), QStringLiteral("home/schedule_tab_on.png")},
        {QStringLiteral("班级管理"), QStringLiteral("home/class_tab.png")},
        {QStringLiteral("班级管理1"), QStringLiteral("home/class_tab_on.png")},
        {QStringLiteral("常见问题"), QStringLiteral("home/question_tab.png")},
        {QStringLiteral("常见问题1"), QStringLiteral("home/question_tab_on.png")},
        {QStringLiteral("男生"), QStringLiteral("home/boy.png")},
        {QStringLiteral("女生"), QStringLiteral("home/girl.png")},
        {QStringLiteral("孩子选中"), QStringLiteral("home/student_selected.png")},
        {QStringLiteral("首页标志"), QStringLiteral("home/logo_small.png")},
        // Class chat.
        {QStringLiteral("老师默认头像"), QStringLiteral("chat/teacher_default.png")},
        {QStringLiteral("表情按钮"), QStringLiteral("chat/emoji_button.png")},
        {QStringLiteral("图片按钮"), QStringLiteral("chat/picture_button.png")},
        {QStringLiteral("empty"), QStringLiteral("empty.png")},
        // Device check.
        {QStringLiteral("正常"), QStringLiteral("devicecheck/ok_small.svg")},
        {QStringLiteral("异常"), QStringLiteral("devicecheck/error_small.svg")},
        {QStringLiteral("对勾"), QStringLiteral("devicecheck/ok_large.svg")},
        {QStringLiteral("异常-1"), QStringLiteral("devicecheck/error_large.svg")},
        {QStringLiteral("摄像头"), QStringLiteral("devicecheck/camera.svg")},
        {QStringLiteral("扬声器"), QStringLiteral("devicecheck/speaker.svg")},
        {QStringLiteral("麦克风"), QStringLiteral("devicecheck/mic.svg")},
        {QStringLiteral("无摄像头"), QStringLiteral("devicecheck/camera_off.svg")},
        {QStringLiteral("音量滑块"), QStringLiteral("devicecheck/slider_handle.svg")},
        {QStringLiteral("播放声音"), QStringLiteral("devicecheck/play_sound.svg")},
    };
    return names;
}

} // namespace

namespace NSImage {

QString resourcePath(const QString& name) {
    // value() gives an empty text for an absent key, which the next line keeps empty instead of
    // returning the bare prefix; "empty" gives ":/images/empty.png".
    const QString file = table().value(name);
    return file.isEmpty() ? QString() : QStringLiteral(":/images/") + file;
}

QPixmap imageNamed(const QString& name) {
    const QString path = resourcePath(name);
    // The path is tested first so that an unknown name does not reach the file loader. A QPixmap
    // needs the GUI application to exist, and the .svg entries load only where Qt's SVG image
    // plugin is available.
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

} // namespace NSImage
