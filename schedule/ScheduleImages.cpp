/*
 * Turns a picture's name into a pixmap in two steps: the table gives a file name, and
 * resourcePath() puts the Qt resource folder before it. imageNamed() builds the pixmap from the
 * path at each call and keeps nothing itself. A name missing from the table yields an empty path
 * and then a null pixmap, with no message, so a caller that needs to know must test isNull().
 */
#include "schedule/ScheduleImages.h"

#include <QHash>

namespace {

// The table is built at the first call and only read afterwards; the reference stays valid because
// the static lives until the program ends. Keys are matched exactly, including case, spaces and
// suffixes: "长假中" and "长假中-1" are different pictures. If a key were listed twice, the later entry
// would replace the earlier one.
const QHash<QString, QString>& table() {
    static const QHash<QString, QString> names{
        // Cards.
        {QStringLiteral("DefaulteImage"), QStringLiteral("default_cover.png")},
        {QStringLiteral("老师默认头像"), QStringLiteral("teacher_default.png")},
        {QStringLiteral("小班课"), QStringLiteral("kind_small.png")},
        {QStringLiteral("临时课"), QStringLiteral("kind_temporary.png")},
        {QStringLiteral("测评课"), QStringLiteral("kind_assessment.png")},
        {QStringLiteral("试读课"), QStringLiteral("kind_trial.png")},
        {QStringLiteral("旁听课"), QStringLiteral("kind_auditing.png")},
        {QStringLiteral("临时课标签"), QStringLiteral("temporary_badge.png")},
        {QStringLiteral("未开课"), QStringLiteral("status_not_open.png")},
        {QStringLiteral("Home_ClassStatus_NOStart"), QStringLiteral("status_not_started.png")},
        {QStringLiteral("Home_ClassStatus_NOStart_1"), QStringLiteral("status_not_started_far.png")},
        {QStringLiteral("Home_ClassStatus_Live"), QStringLiteral("status_live.png")},
        {QStringLiteral("Home_ClassStatus_End"), QStringLiteral("status_ended.png")},
        {QStringLiteral("进入课堂"), QStringLiteral("enter_class.png")},
        {QStringLiteral("已请假"), QStringLiteral("on_leave.png")},
        {QStringLiteral("老师已请假"), QStringLiteral("teacher_on_leave.png")},
        // Attendance marks of the history items.
        {QStringLiteral("缺勤"), QStringLiteral("mark_absent.png")},
        {QStringLiteral("签到"), QStringLiteral("mark_present.png")},
        {QStringLiteral("请假"), QStringLiteral("mark_leave.png")},
        {QStringLiteral("老师未到课"), QStringLiteral("mark_teacher_absent.png")},
        {QStringLiteral("老师请假"), QStringLiteral("mark_teacher_leave.png")},
        // Schedule page and my-classes page.
        {QStringLiteral("展开"), QStringLiteral("unfold.png")},
        {QStringLiteral("收起"), QStringLiteral("fold.png")},
        {QStringLiteral("上个月"), QStringLiteral("month_previous.png")},
        {QStringLiteral("下个月"), QStringLiteral("month_next.png")},
        {QStringLiteral("长假中"), QStringLiteral("class_holiday.png")},
        {QStringLiteral("长假中-1"), QStringLiteral("holiday_empty.png")},
        {QStringLiteral("组 7"), QStringLiteral("class_running.png")},
        {QStringLiteral("课程白色"), QStringLiteral("lessons_white.png")},
        {QStringLiteral("课程灰色"), QStringLiteral("lessons_grey.png")},
        {QStringLiteral("日历白色"), QStringLiteral("calendar_white.png")},
        {QStringLiteral("日历"), QStringLiteral("calendar_grey.png")},
        {QStringLiteral("刷新"), QStringLiteral("refresh.png")},
        {QStringLiteral("搜索"), QStringLiteral("search.png")},
        // Summary, test result and player windows.
        {QStringLiteral("star_yellow"), QStringLiteral("star_yellow.png")},
        {QStringLiteral("star_gray"), QStringLiteral("star_gray.png")},
        {QStringLiteral("关闭 (1) 拷贝-1"), QStringLiteral("picture_close.png")},
        {QStringLiteral("封面图1"), QStringLiteral("player_cover.png")},
        {QStringLiteral("播放按钮"), QStringLiteral("play_button.png")},
        {QStringLiteral("播放"), QStringLiteral("control_play.png")},
        // Window controls and the shared empty picture.
        {QStringLiteral("关闭"), QStringLiteral("window_close.png")},
        {QStringLiteral("最小化"), QStringLiteral("window_minimise.png")},
        {QStringLiteral("最大化"), QStringLiteral("window_zoom.png")},
        {QStringLiteral("empty"), QStringLiteral("/empty.png")},
        {QStringLiteral("暂停"), QStringLiteral("control_pause.png")},
    };
    return names;
}

} // namespace

// For example "刷新" gives ":/images/schedule/refresh.png", while "empty", whose entry starts with a
// slash, gives ":/images/empty.png". The entry's own slash separates folder and file there, which
// is why its prefix ends without one.
QString ScheduleImages::resourcePath(const QString& name) {
    // value() gives an empty string for an unknown name, so one isEmpty() test covers a missing
    // entry.
    const QString file = table().value(name);
    if (file.isEmpty()) {
        return QString();
    }
    // A file with a leading "/" lies in the shared picture folder, the others in the schedule's.
    return file.startsWith(QLatin1Char('/')) ? QStringLiteral(":/images") + file
                                             : QStringLiteral(":/images/schedule/") + file;
}

// The result is also null when the path is known but the resource cannot be loaded. A QPixmap
// needs the GUI application object to exist, whereas resourcePath() works without it.
QPixmap ScheduleImages::imageNamed(const QString& name) {
    const QString path = resourcePath(name);
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}
