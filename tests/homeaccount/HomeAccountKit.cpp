/*
 * Supplies data that the account and child tests share, and reads toasts back from the running
 * application. The pieces agree with each other: the first record of children() has the id and
 * name that signIn() stores as the current child, so a test can use both together. The picture
 * address is built from the child's id, which lets tests predict it.
 */
#include "HomeAccountKit.h"

#include "core/EMRToast.h"
#include "core/Singleton.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QWidget>

namespace HomeAccountKit {

QJsonObject childRecord(const QString& id, const QString& name, const QString& birthday,
                        const QString& levels, const QString& sex) {
    return QJsonObject{
        {"id", id},
        {"name", name},
        {"headPic", "https://static.example.com/avatar/student/" + id + ".png"},
        {"sex", sex},
        {"age", "8"},
        {"birthday", birthday},
        {"educationLevelIds", levels},
        {"countryId", "1"},
        {"countryIdStr", "中国"},
        {"address", ""},
        {"classInfoVO", QJsonObject()},
        {"classInfoVOList", QJsonArray{QJsonObject{{"name", "中文启蒙A班"}, {"totalHour", "40"}}}}};
}

QJsonArray children(int count) {
    const QStringList names{"王小明", "王小红", "王小刚", "王小丽"};
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        // Names repeat after four children while ids go on: the fifth is 100235, again "王小明".
        list.append(childRecord(QString::number(100231 + i), names.at(i % names.size()), "1457996400000"));
    }
    return list;
}

void signIn() {
    Singleton* store = Singleton::defaultSingleton();
    store->setUserID("20001");
    store->setUserPhone("13800138000");
    store->setUserName("王丽");
    store->setUserHeaderImage("https://static.example.com/avatar/customer/20001.png");
    store->setStudentID("100231");
    store->setStudentName("王小明");
    store->setStudentSex("1");
    store->setStudentHeaderImage("https://static.example.com/avatar/student/100231.png");
    store->setStudentToken("tk_100231");
    store->setIsLogin(true);
}

QString pictureFile(const QString& folder) {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(QColor("#4DC975"));
    // The name is fixed, so a second call for the same folder overwrites the first picture.
    const QString path = folder + "/picked.png";
    image.save(path, "PNG");
    return path;
}

QStringList allToasts() {
    QStringList texts;
    // Goes through nested widgets too, so a toast inside another window is found.
    for (QWidget* top : QApplication::allWidgets()) {
        if (auto* toast = qobject_cast<EMRToast*>(top)) {
            texts << toast->contentLabel()->text();
        }
    }
    return texts;
}

} // namespace HomeAccountKit
