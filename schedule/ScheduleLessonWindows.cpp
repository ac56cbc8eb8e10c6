/*
 * Fetches what a lesson's window shows, fills the window and puts it over the opener. The summary
 * and the test result wait for a server reply, while the player opens at once. Window controllers
 * are children of this object and are held in QPointers, so a deleted one reads as null and is
 * made again at the next use. A reply may come after its target is gone, so the callbacks check
 * for that first. The handlers for failed requests do nothing, so without a reply no summary or
 * result window opens.
 */
#include "schedule/ScheduleLessonWindows.h"

#include "core/ChildDialog.h"
#include "core/EMRToast.h"
#include "core/GetManager.h"
#include "core/Singleton.h"
#include "home/JK_HomeWindowController.h"
#include "platform/JsonMapper.h"
#include "schedule/JK_ClassSummaryWindowController.h"
#include "schedule/JK_MyScheduleViewController.h"
#include "schedule/JK_TestResultAlertWindowController.h"
#include "schedule/JK_VideoPlayerWindowController.h"

#include <QJsonArray>
#include <QWidget>

const QString ScheduleLessonWindows::kNotAppraisedText = QStringLiteral("授课老师尚未做出评价，请耐心等待");

// The page is also the QObject parent, so this object is destroyed with it and m_page is used
// without a check; the page must not be null.
ScheduleLessonWindows::ScheduleLessonWindows(JK_MyScheduleViewController* page)
    : QObject(page), m_page(page) {
}

// The home window comes first; without one the page's own window serves, and view() is reached
// only when the view is already loaded.
QWidget* ScheduleLessonWindows::opener() const {
    if (JK_HomeWindowController* home = m_page->homeWC()) {
        return home->window();
    }
    return m_page->isViewLoaded() ? m_page->view()->window() : nullptr;
}

QWidget* ScheduleLessonWindows::mask() const {
    return m_page->maskView();
}

void ScheduleLessonWindows::present(QWidget* window) {
    QWidget* home = opener();
    // Without an opener, or when the window is the opener itself, there is nothing to mask, so it
    // is shown plainly.
    if (home && home != window) {
        ChildDialog::present(home, mask(), window);
    } else {
        window->show();
    }
    window->raise();
    emit windowShown(window);
}

// Mirrors present(): the opener is looked up again, and the same test picks the way to close.
void ScheduleLessonWindows::dismiss(QWidget* window) {
    QWidget* home = opener();
    if (home && home != window) {
        ChildDialog::dismiss(home, mask(), window);
    } else {
        window->close();
    }
    emit windowClosed();
}

void ScheduleLessonWindows::getClassSummaryWithModel(const Lesson& lesson) {
    // Emptied before the request, so classSummaryModel() does not return the previous lesson's
    // evaluation while this one loads.
    m_classSummaryModel = JK_ClassSummaryModel();
    const QString lessonId = lesson.classTimetableId();
    QPointer<ScheduleLessonWindows> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/classTimetableEvaluate/queryClassTimetableEvaluateByStudentId"),
        {{QStringLiteral("classTimetableId"), lessonId},
         {QStringLiteral("studentId"), Singleton::defaultSingleton()->studentID()}},
        0,
        [self, lesson, lessonId](const QJsonValue& data, const QString&) {
            if (!self) {
                return;
            }
            // Anything but an evaluation opens the summary without one.
            self->m_classSummaryModel = summaryOf(data);
            // The names come from the lesson and must be set after the reply's model, whose
            // assignment replaces the whole object.
            self->m_classSummaryModel.setClassName(lesson.displayName());
            self->m_classSummaryModel.setTeacherName(lesson.teacherName());
            if (!self->m_classSummaryWC) {
                self->m_classSummaryWC = new JK_ClassSummaryWindowController(self);
            }
            JK_ClassSummaryWindowController* summary = self->m_classSummaryWC;
            summary->setModel(self->m_classSummaryModel);
            summary->setSureCallBack([self, summary] {
                if (self && summary) {
                    self->dismiss(summary->window());
                    summary->deleteLater();
                }
            });
            self->present(summary->window());
            // Screenshots are asked for once the window is up and are added when they come; if
            // that request fails, the summary stays open as it is.
            QPointer<JK_ClassSummaryWindowController> target(summary);
            GetManager::httpManagerWithUrl(
                QStringLiteral("/classTimetable/getRoomScreenshots"),
                {{QStringLiteral("classTimetableId"), lessonId}}, 0,
                [target](const QJsonValue& shots, const QString&) {
                    if (!target) {
                        return; // closed meanwhile
                    }
                    target->setScreenshotsArray(screenshotsOf(shots));
                },
                [](const QString&, int) {});
        },
        [](const QString&, int) {});
}

JK_ClassSummaryModel ScheduleLessonWindows::summaryOf(const QJsonValue& data) {
    const QJsonArray list = data.toArray();
    return list.isEmpty() ? JK_ClassSummaryModel()
                          : JsonMapper::modelWithDictionary<JK_ClassSummaryModel>(list.first());
}

QStringList ScheduleLessonWindows::screenshotsOf(const QJsonValue& data) {
    QStringList urls;
    for (const QJsonValue& url : data.toArray()) {
        // Entries that are not strings are skipped and the rest keep their order: ["a", 3, "b"]
        // gives "a", "b".
        if (url.isString()) {
            urls.append(url.toString());
        }
    }
    return urls;
}

void ScheduleLessonWindows::getTestResultWithModel(const Lesson& lesson) {
    QPointer<ScheduleLessonWindows> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/courseApply/queryTimetableAppraise"),
        {{QStringLiteral("classTimetableId"), lesson.classTimetableId()}}, 0,
        [self](const QJsonValue& data, const QString&) {
            if (!self) {
                return;
            }
            self->m_testResultModel = JsonMapper::modelWithDictionary<JK_TestResultModel>(data);
            // A status of 3 gives the toast and 4 opens the window. The model is stored in both
            // cases.
            if (JsonMapper::integerValueOfText(self->m_testResultModel.status()) < 4) {
                EMRToast::Show(kNotAppraisedText);
                return;
            }
            if (!self->m_testResultWC) {
                self->m_testResultWC = new JK_TestResultAlertWindowController(self);
            }
            JK_TestResultAlertWindowController* result = self->m_testResultWC;
            result->setModel(self->m_testResultModel);
            result->setSureClick([self, result] {
                if (self && result) {
                    self->dismiss(result->window());
                }
            });
            self->present(result->window());
        },
        [](const QString&, int) {});
}

void ScheduleLessonWindows::showVideoWindowWithUrl(const QString& fileUrl, const QString& title) {
    if (!m_videoPlayerWindow) {
        m_videoPlayerWindow = new JK_VideoPlayerWindowController(this);
    }
    JK_VideoPlayerWindowController* player = m_videoPlayerWindow;
    player->setFileUrl(fileUrl);
    player->setTitleString(title);
    QPointer<ScheduleLessonWindows> self(this);
    player->setClickAction([self, player](qint64) {
        if (self && player) {
            self->dismiss(player->window());
            // deleteLater() acts only once control is back in the event loop, so the pointer is
            // cleared now and a call before then makes a new player.
            self->m_videoPlayerWindow = nullptr;
            player->deleteLater();
        }
    });
    present(player->window());
}
