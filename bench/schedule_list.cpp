// The schedule page's lesson lists with 200 lessons (the most a list asks for): the median time
// from the reply's bytes to the list laid out and drawn, over several runs.
//
//   bench-schedule-list [--runs N]
#include "platform/JsonMapper.h"
#include "schedule/JKSubjectClassClassTimetableVoListModel.h"
#include "schedule/JK_AllScheduleCollectionViewItem.h"
#include "schedule/JK_NewClassScheduleCollectionViewItem.h"
#include "schedule/SectionedItemList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

namespace {

using Lesson = JKSubjectClassClassTimetableVoListModel;

// Builds the reply with one lesson a day, each 50 minutes long, starting as many days ago as there
// are rows: of 200, the first began 200 days ago and the last one day ago. The remainders spread
// the rows over the status, type and listening values, and every second row has a file.
QByteArray reply(int rows) {
    QJsonArray lessons;
    // The widening to 64 bits matters: 200 days are 17,280,000,000 ms, more than an int holds.
    const qint64 base = QDateTime::currentMSecsSinceEpoch() - qint64(rows) * 86400000;
    for (int i = 0; i < rows; ++i) {
        lessons.append(QJsonObject{{"id", QString::number(300000 + i)},
                                   {"classTimetableId", QString::number(300000 + i)},
                                   {"name", QStringLiteral("第%1课 我的家").arg(i + 1)},
                                   {"classTimetableName", QStringLiteral("L2-%1").arg(i + 1)},
                                   {"teacherName", QStringLiteral("李静")},
                                   {"beginTime", QString::number(base + qint64(i) * 86400000)},
                                   {"endTime", QString::number(base + qint64(i) * 86400000 + 3000000)},
                                   {"nowTime", QString::number(QDateTime::currentMSecsSinceEpoch())},
                                   {"status", i % 3},
                                   {"type", 1 + i % 5},
                                   {"listeningStatus", i % 5},
                                   {"fileUrl", i % 2 ? QStringLiteral("WFlYW1lD") : QString()}});
    }
    return QJsonDocument(QJsonObject{{"rows", lessons}}).toJson(QJsonDocument::Compact);
}

// Times one full pass in milliseconds, from parsing the bytes to the drawn picture. The list is
// built anew each time, so no pass finds widgets left by an earlier one, and the clock is read
// before the list is destroyed. The lessons are declared before the list because its callbacks
// refer to them and must not outlive them.
template <class Item>
double run(const QByteArray& bytes, SectionedItemList::Reuse reuse, const QSize& itemSize) {
    QElapsedTimer timer;
    timer.start();
    const QJsonObject data = QJsonDocument::fromJson(bytes).object();
    const QList<Lesson> lessons = JsonMapper::modelArrayWithArray<Lesson>(data.value(QStringLiteral("rows")));
    SectionedItemList list(reuse);
    list.resize(940, 660);
    list.setItemSize(itemSize);
    list.setSpacing(20, 12);
    SectionedItemList::DataSource source;
    source.sectionCount = [] { return 1; };
    source.itemCount = [&lessons](int) { return int(lessons.size()); };
    source.makeItem = [](QWidget* parent) -> QWidget* { return new Item(parent); };
    source.bindItem = [&lessons](QWidget* item, int, int row) {
        // The cast holds because makeItem creates nothing but Item widgets.
        static_cast<Item*>(item)->setModel(lessons.at(row));
    };
    list.setDataSource(source);
    list.show();
    list.reloadData();
    // Called inside the timed stretch and before the drawing, so that the filling of each widget
    // the list holds is part of the result.
    for (QWidget* item : list.itemWidgets()) {
        static_cast<Item*>(item)->fillNow();
    }
    list.grab(); // lays out and draws what is in sight
    return timer.nsecsElapsed() / 1e6;
}

// Takes a copy, since sorting reorders it. An even count gives the upper of the two middle values,
// and the list must not be empty, which the minimum of one run ensures.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int runs = 15;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0 && i + 1 < args.size()) {
        runs = qMax(1, args.at(i + 1).toInt());
    }
    const QByteArray bytes = reply(200);
    QList<double> lessonList;
    QList<double> dayCards;
    // The result is dropped: what the process sets up only once should not fall into the first
    // measured run.
    run<JK_AllScheduleCollectionViewItem>(bytes, SectionedItemList::Reuse::Recycle, {0, 118}); // warm-up
    // The two lists take turns in each round, so a slow spell of the machine weighs on both
    // medians.
    for (int i = 0; i < runs; ++i) {
        lessonList.append(
            run<JK_AllScheduleCollectionViewItem>(bytes, SectionedItemList::Reuse::Recycle, {0, 118}));
        dayCards.append(run<JK_NewClassScheduleCollectionViewItem>(
            bytes, SectionedItemList::Reuse::KeepAll, JK_NewClassScheduleCollectionViewItem::kSize));
    }
    std::printf("lesson list, 200 rows: median %.1f ms over %d runs (budget 100 ms)\n", median(lessonList),
                runs);
    std::printf("day cards, 200 lessons: median %.1f ms over %d runs\n", median(dayCards), runs);
    return 0;
}
