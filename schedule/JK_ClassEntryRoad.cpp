/*
 * Takes a lesson through a chain of requests, each started from the previous one's reply, until a
 * live window opens or the chain stops. The renewal tip leads to the room request, the room reply
 * becomes a live model, and the roster reply shows the window. m_running and the home window's
 * mask span the whole chain, and end() is the one place that clears both. Callbacks hold the road
 * through a QPointer, so a reply that arrives after the road is deleted does nothing. The live
 * window controller outlives a road whose class is still going on.
 */
#include "schedule/JK_ClassEntryRoad.h"

#include "classroom/ClassroomSignalling.h"
#include "classroom/JK_AlertWindowController.h"
#include "classroom/JK_LiveWindowController.h"
#include "classroom/LiveLayoutGeometry.h"
#include "classroom/LiveLeaving.h"
#include "core/BaseViewController.h"
#include "core/ChildWindows.h"
#include "core/DialogCover.h"
#include "core/EMRToast.h"
#include "core/GH_TxCos_UpLoad.h"
#include "core/GetManager.h"
#include "core/MaskView.h"
#include "core/Singleton.h"
#include "home/JK_HomeWindowController.h"
#include "platform/JsonMapper.h"
#include "platform/ProgressHud.h"

#include <QJsonArray>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <limits>

namespace {

// Wait between the teacher's removal of the child and the notice over the home window.
constexpr int kNoticeDelayMs = 500;

// Whether a number is a whole one that qint64 holds (2^63, the double nearest its maximum, is not).
bool isWhole64(double d) {
    // NaN fails these comparisons too, so a caller that checks here first never casts it to
    // qint64.
    return d >= double(std::numeric_limits<qint64>::min()) &&
           d < double(std::numeric_limits<qint64>::max()) && d == std::trunc(d);
}

// A reply value as text: texts as they are, numbers as their decimal text.
QString textOf(const QJsonValue& value) {
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        const double d = value.toDouble();
        // A whole number is printed through qint64 so that a long id keeps all its digits instead
        // of turning into exponent form. Others get 17 digits, enough to restore the same double:
        // 1.5 gives "1.5", while 0.1 gives "0.10000000000000001". Booleans, null and missing
        // values fall through to a null text.
        return isWhole64(d) ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    return QString();
}

// Fractions are cut toward zero, so 7.9 gives 7 and -7.9 gives -7. A number outside the qint64
// range gives nothing, whereas a missing or null value gives 0; callers can't tell that 0 from a
// real one.
std::optional<qint64> integerOf(const QJsonValue& value) {
    if (value.isDouble()) {
        const double d = std::trunc(value.toDouble());
        if (!isWhole64(d)) {
            return std::nullopt;
        }
        return qint64(d);
    }
    if (value.isString()) {
        return ClassroomSignalling::integerValue(value.toString());
    }
    return value.isBool() ? qint64(value.toBool()) : 0;
}

// A number is true unless it is 0. Text is judged by ClassroomSignalling::boolValue, which also
// gets an empty text for null or missing values.
bool boolOf(const QJsonValue& value) {
    if (value.isBool()) {
        return value.toBool();
    }
    if (value.isDouble()) {
        return value.toDouble() != 0;
    }
    return ClassroomSignalling::boolValue(value.toString());
}

} // namespace

JK_ClassEntryRoad::JK_ClassEntryRoad(BaseViewController* page, JK_HomeWindowController* homeWC,
                                     QObject* parent)
    : QObject(parent), m_page(page), m_homeWC(homeWC) {
    // The default controller has no parent, so its lifetime is handled by the destructor and
    // openLiveWindow rather than by Qt's ownership.
    m_makeLiveWindow = [] { return new JK_LiveWindowController; };
}

JK_ClassEntryRoad::~JK_ClassEntryRoad() {
    // A live window that never opened or whose class is over goes with the road; a running class
    // lives on.
    if (auto* live = liveVc(); live && (!live->isWindowLoaded() || live->leaving()->hasLeft())) {
        delete live;
    }
}

// Null before the first entry and again once the controller has been deleted, since m_liveVc is a
// guarded pointer. Callers must check it after every asynchronous step.
JK_LiveWindowController* JK_ClassEntryRoad::liveVc() const {
    return qobject_cast<JK_LiveWindowController*>(m_liveVc.data());
}

JK_AlertWindowController* JK_ClassEntryRoad::alertWC() const {
    return qobject_cast<JK_AlertWindowController*>(m_alertWC.data());
}

// Null when the home controller is gone; the callers here accept that.
QWidget* JK_ClassEntryRoad::homeWindow() const {
    auto* home = qobject_cast<JK_HomeWindowController*>(m_homeWC.data());
    return home ? home->window() : nullptr;
}

std::optional<JK_LiveModelPtr> JK_ClassEntryRoad::liveModel(const Lesson& lesson, const QJsonObject& reply,
                                                            const QString& studentId) {
    const std::optional<qint64> room = integerOf(reply.value(QStringLiteral("roomId")));
    // The model stores the room as qint32, so the range is checked before the narrowing cast:
    // 2147483647 passes, 2147483648 is refused instead of wrapping to a negative room.
    if (!room || *room < std::numeric_limits<qint32>::min() || *room > std::numeric_limits<qint32>::max()) {
        return std::nullopt;
    }
    auto model = std::make_shared<JK_LiveModel>();
    model->setClassStudentType(lesson.classStudentType());
    // For student type 1 the user is the signed-in student passed in by the caller; for the other
    // types the room reply names the user.
    model->setUserID(lesson.classStudentType() == 1 ? studentId
                                                    : textOf(reply.value(QStringLiteral("stuId"))));
    model->setUserSig(textOf(reply.value(QStringLiteral("userSig"))));
    model->setGrounpID(textOf(reply.value(QStringLiteral("groupId"))));
    model->setOwnerAccount(textOf(reply.value(QStringLiteral("ownerAccount"))));
    model->setRoomID(qint32(*room));
    model->setClassName(lesson.name());
    model->setClassTimetableStartTime(lesson.beginTime());
    model->setTeacherName(lesson.teacherName());
    model->setHeadPic(lesson.headPic());
    model->setSdkAppId(textOf(reply.value(QStringLiteral("sdkAppId"))));
    // A number too large for qint64 falls back to 0 here, unlike the room number, which stops the
    // entry.
    model->setLayoutMode(integerOf(reply.value(QStringLiteral("layoutMode"))).value_or(0));
    // A missing main speaker is no one (not the text "(null)").
    model->setMainSpeakerId(textOf(reply.value(QStringLiteral("mainSpeakerId"))));
    model->setChatGroupId(textOf(reply.value(QStringLiteral("chatGroupId"))));
    model->setSubjectClassID(lesson.subjectClassID());
    model->setVideoCode(textOf(reply.value(QStringLiteral("videoCode"))));
    model->setEndTime(lesson.endTime());
    model->setOpenRapidMode(boolOf(reply.value(QStringLiteral("openRapidMode"))));
    model->setOpenHandsRaised(boolOf(reply.value(QStringLiteral("openHandsRaised"))));
    model->setOpenPainting(boolOf(reply.value(QStringLiteral("openPainting"))));
    model->setCupCount(integerOf(reply.value(QStringLiteral("cupCount"))).value_or(0));
    model->setPricePlanType(lesson.pricePlanType());
    model->setBrushPointIfOpen(boolOf(reply.value(QStringLiteral("brushPointIfOpen"))));
    model->setInTiwGroup(boolOf(reply.value(QStringLiteral("inTiwGroup"))));
    return model;
}

// Sized anew on each start, because the home window may have been resized since the last one.
// Raising it puts it above sibling widgets, so they can't be clicked while the road runs. Without
// a home controller the road goes on unmasked.
void JK_ClassEntryRoad::showMask() {
    auto* home = qobject_cast<JK_HomeWindowController*>(m_homeWC.data());
    if (!home) {
        return;
    }
    MaskView* mask = home->maskView();
    mask->setGeometry(home->window()->rect());
    mask->show();
    mask->raise();
}

// The card may have been deleted while requests were out; the guarded pointer is null then and
// nothing happens.
void JK_ClassEntryRoad::enableButton() {
    if (m_cellClickBtn) {
        m_cellClickBtn->setEnabled(true);
    }
}

// Every way out of a road must pass through here, or the mask stays up and later starts are
// ignored. Pass false when the card's button is already enabled or has to stay disabled.
void JK_ClassEntryRoad::end(bool enable) {
    if (enable) {
        enableButton();
    }
    if (auto* home = qobject_cast<JK_HomeWindowController*>(m_homeWC.data())) {
        home->maskView()->hide();
    }
    // Cleared before the signal so that a slot connected to roadEnded can start the next road
    // straight away.
    m_running = false;
    emit roadEnded();
}

// The running check comes first, so a second click can't replace m_selectModel under a chain
// already on its way. The lesson is stored before the first request because getClassTipAction and
// getEnterClassAction read it from there.
void JK_ClassEntryRoad::start(const Lesson& lesson) {
    if (m_running) {
        return;
    }
    m_running = true;
    showMask();
    m_selectModel = lesson;
    getClassTipAction();
}

void JK_ClassEntryRoad::getClassTipAction() {
    getClassTip(m_selectModel);
}

// The outcomes are turned round compared with the other requests: success means there is a tip to
// show and ends the road, while any failure reply moves on to the room request.
void JK_ClassEntryRoad::getClassTip(const Lesson& lesson) {
    // Read here, on the GUI thread; only the request leaves from the HUD's thread.
    const QJsonObject parameters{{QStringLiteral("classId"), lesson.classId()},
                                 {QStringLiteral("studentId"), Singleton::defaultSingleton()->studentID()}};
    QPointer<JK_ClassEntryRoad> self(this);
    auto send = [self, parameters] {
        GetManager::httpManagerWithUrl(
            QStringLiteral("/renew/getRenewalTip"), parameters, 0,
            [self](const QJsonValue& data, const QString&) {
                if (!self) {
                    return;
                }
                // A tip stops the entry.
                EMRToast::Show(data.toObject().value(QStringLiteral("msg")).toString());
                self->end(true);
            },
            [self](const QString&, int) {
                if (self) {
                    self->getEnterClassAction();
                }
            });
    };
    // Without a page there is no view to host the HUD, so the request is sent directly from the
    // calling thread.
    if (m_page) {
        ProgressHud::showWhileExecuting(m_page->view(), QString(), send);
    } else {
        send();
    }
}

void JK_ClassEntryRoad::getEnterClassAction() {
    getEnterClass(m_selectModel);
}

// The reply handler keeps its own copy of the lesson, so the live model is built from the lesson
// that was asked for, whatever m_selectModel holds by then. A failed request ends the road and
// frees the card's button.
void JK_ClassEntryRoad::getEnterClass(const Lesson& lesson) {
    const QJsonObject parameters{{QStringLiteral("classTimetableId"), lesson.subjectClassID()},
                                 {QStringLiteral("deviceType"), QStringLiteral("Mac")},
                                 {QStringLiteral("clientVersion"), GH_TxCos_UpLoad::applicationVersion()}};
    QPointer<JK_ClassEntryRoad> self(this);
    auto send = [self, parameters, lesson] {
        GetManager::httpManagerWithUrl(
            QStringLiteral("/student/comeInClassTimetableRoom"), parameters, 0,
            [self, lesson](const QJsonValue& data, const QString&) {
                if (self) {
                    self->roomReplied(lesson, data);
                }
            },
            [self](const QString&, int) {
                if (self) {
                    self->end(true);
                }
            });
    };
    if (m_page) {
        ProgressHud::showWhileExecuting(m_page->view(), QString(), send);
    } else {
        send();
    }
}

// Three ways on: an unusable room number ends the road with a toast, a child outside the board
// group gets the warning sheet, and otherwise the live window is prepared.
void JK_ClassEntryRoad::roomReplied(const Lesson& lesson, const QJsonValue& data) {
    const std::optional<JK_LiveModelPtr> model =
        liveModel(lesson, data.toObject(), Singleton::defaultSingleton()->studentID());
    if (!model) {
        EMRToast::Show(QStringLiteral("课堂房间号无效，无法进入课堂"));
        end(true);
        return;
    }
    if (!(*model)->inTiwGroup()) {
        notInBoardGroup(lesson, *model);
        return;
    }
    openLiveWindow(lesson, *model);
}

// The road keeps running while the sheet is open, so each way of leaving the sheet must either
// continue the chain or call end(). The retry calls getClassTip rather than start, which would
// return at once because m_running is still set.
void JK_ClassEntryRoad::notInBoardGroup(const Lesson& lesson, const JK_LiveModelPtr& model) {
    auto* sheet = new QMessageBox(QMessageBox::Warning, QStringLiteral("提示"), QStringLiteral("提示"),
                                  QMessageBox::NoButton, homeWindow());
    sheet->setInformativeText(QStringLiteral("异常提示：加群失败"));
    QPushButton* goOn = sheet->addButton(QStringLiteral("继续进入课堂"), QMessageBox::AcceptRole);
    QPushButton* again = sheet->addButton(QStringLiteral("重进课堂"), QMessageBox::RejectRole);
    goOn->setAccessibleName(QStringLiteral("继续进入课堂"));
    again->setAccessibleName(QStringLiteral("重进课堂"));
    // Blocks only the home window; open() returns immediately, so the choice arrives through the
    // signals below.
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<JK_ClassEntryRoad> self(this);
    QPointer<QPushButton> goOnButton(goOn);
    QPointer<QPushButton> againButton(again);
    connect(sheet, &QMessageBox::buttonClicked, this,
            [self, lesson, model, goOnButton, againButton](QAbstractButton* b) {
                if (!self) {
                    return;
                }
                if (b == goOnButton) {
                    self->openLiveWindow(lesson, model);
                } else if (b == againButton) {
                    // Again from the renewal tip, right here (the mask stays while the road runs).
                    self->getClassTip(lesson);
                } else {
                    self->end(true);
                }
            });
    // The retry button has the reject role, so a rejected signal may also follow a real choice.
    // Checking clickedButton keeps that case from ending a road the button has just sent on its
    // way.
    connect(sheet, &QMessageBox::rejected, this, [self, sheet] {
        // Closed without a choice.
        if (self && !sheet->clickedButton()) {
            self->end(true);
        }
    });
    sheet->open();
}

// The controller is made before the roster is asked for but not shown until the reply. If the
// roster fails it remains unopened, and the next entry or the destructor removes it.
void JK_ClassEntryRoad::openLiveWindow(const Lesson& lesson, const JK_LiveModelPtr& model) {
    // The live window of an earlier entry that never opened, or whose class is over, goes.
    if (auto* previous = liveVc();
        previous && (!previous->isWindowLoaded() || previous->leaving()->hasLeft())) {
        previous->deleteLater();
    }
    JK_LiveWindowController* live = m_makeLiveWindow();
    // A previous window whose class is still running is not deleted; the road merely stops
    // pointing to it.
    m_liveVc = live;
    live->setModel(model);
    QPointer<JK_ClassEntryRoad> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/student/courseStudentList"),
        QJsonObject{{QStringLiteral("classTimetableId"), lesson.subjectClassID()}}, 0,
        [self](const QJsonValue& data, const QString&) {
            if (self) {
                self->rosterReplied(data);
            }
        },
        [self](const QString&, int) {
            if (self) {
                // No live window; the card's button waits for the page to be shown again.
                self->end(false);
            }
        });
}

// The card's button is freed first, so both endings below can call end(false). The old roster is
// cleared before filling, so entries from an earlier class don't carry over.
void JK_ClassEntryRoad::rosterReplied(const QJsonValue& data) {
    enableButton();
    m_studentListArray.clear();
    for (const JKHomeCourseStudentListModel& entry :
         JsonMapper::modelArrayWithArray<JKHomeCourseStudentListModel>(data)) {
        m_studentListArray.append(std::make_shared<JKHomeCourseStudentListModel>(entry));
    }
    // The controller may have been deleted while the roster was on its way; the road then ends
    // without a window.
    JK_LiveWindowController* live = liveVc();
    if (!live) {
        end(false);
        return;
    }
    live->setStudentListArray(m_studentListArray);
    QPointer<JK_ClassEntryRoad> self(this);
    // The block can fire long after this road has ended, so it holds only a guarded pointer to the
    // road.
    live->setRemoveByTeacherBlock([self] {
        QTimer::singleShot(kNoticeDelayMs, self, [self] {
            if (self) {
                self->creatNoticeView(QStringLiteral("您已被老师移出课堂"));
            }
        });
    });
    auto* home = qobject_cast<JK_HomeWindowController*>(m_homeWC.data());
    live->setHomeWC(home);
    // The mask is taken off and roadEnded is sent before the live window shows. The home window is
    // hidden last, once the live window has been shown.
    end(false);
    live->showWindow();
    if (QWidget* window = homeWindow()) {
        window->hide();
    }
}

// Other child windows are detached from the home window before the notice is attached. Without a
// home controller there is nothing to place it over, and no notice is made.
void JK_ClassEntryRoad::creatNoticeView(const QString& text) {
    auto* home = qobject_cast<JK_HomeWindowController*>(m_homeWC.data());
    if (!home) {
        return;
    }
    QWidget* window = home->window();
    ChildWindows::detachAll(window);
    // A notice still open is reused and given the new text, so two never stack up.
    if (!alertWC()) {
        m_alertWC = new JK_AlertWindowController(this);
    }
    JK_AlertWindowController* alert = alertWC();
    alert->setTitle(text);
    alert->setType(0);
    QPointer<JK_ClassEntryRoad> self(this);
    alert->setClickAction([self](qint64) {
        if (!self) {
            return;
        }
        auto* home = qobject_cast<JK_HomeWindowController*>(self->m_homeWC.data());
        if (home) {
            home->maskView()->hide();
        }
        if (JK_AlertWindowController* notice = self->alertWC()) {
            ChildWindows::closeChild(home ? home->window() : nullptr, notice->window());
            // Deleted later, not at once, because this code runs inside the notice's own callback.
            // Clearing m_alertWC right away makes the next call build a fresh notice rather than
            // reuse one about to go.
            notice->deleteLater();
        }
        self->m_alertWC = nullptr;
    });
    // Over the home window (the application may have no key window at this moment); its cover
    // goes with it, also when the window manager closes it.
    ChildWindows::attach(window, alert->window());
    DialogCover::lay(home->maskView(), alert->window());
    alert->window()->move(
        LiveLayoutGeometry::dialogOrigin(window->geometry(), window->width(), window->height()).toPoint());
}
