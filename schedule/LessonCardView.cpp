/*
 * Fills a lesson card and keeps its state current as the lesson comes near. setModel stores a
 * lesson and queues one fill, which copies it to the lesson the ticks read, clears the state views
 * and picks a look from the status. A lesson close to its begin starts a one-second timer, and its
 * ticks run timeji, which writes the countdown or moves the card on to a later look. Lesson times
 * are text in milliseconds while the clock counts seconds, so they are divided by 1000 before the
 * two meet.
 */
#include "schedule/LessonCardView.h"

#include "core/GH_Tools.h"
#include "core/NSColor.h"
#include "core/NSView.h"
#include "core/RoundImageView.h"
#include "core/WidgetFactory.h"
#include "platform/JsonMapper.h"
#include "platform/NotificationCenter.h"
#include "platform/WidgetStyle.h"
#include "schedule/ElidedLabel.h"
#include "schedule/LessonKind.h"
#include "schedule/ScheduleImageView.h"
#include "schedule/ScheduleImages.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// In seconds, like the countdown; the lesson's own times are in milliseconds.
constexpr qint64 kHour = 3600;
constexpr qint64 kReminderAt = 600;
const char* const kDefaultTimeColor = "#333333";

qint64 number(const QString& text) {
    return JsonMapper::integerValueOfText(text);
}

} // namespace

LessonCardView::LessonCardView(const Variant& variant, QWidget* parent)
    : QWidget(parent), m_variant(variant), m_teacherLeft(variant.teacherLeftOther),
      m_clock(&GH_Tools::currentTimeStemp) {
    setAttribute(Qt::WA_StyledBackground);
    pangtingImageV = new ScheduleImageView(this);
    headerImageV = new RoundImageView(this);
    linshikeImageV = new ScheduleImageView(this);
    linshikeImageV->setImageNamed(QStringLiteral("临时课标签"));
    linshikeImageV->hide();
    classNameLabel = new ElidedLabel(this);
    teacherHeaderImageV = new RoundImageView(this);
    teacherNameLabel = new ElidedLabel(this);
    timeImageV = new ScheduleImageView(this);
    timeLabel = WidgetFactory::plainLabel(this);
    enterLabel = new QPushButton(this);
    enterLabel->setFlat(true);
    enterLabel->setCursor(Qt::PointingHandCursor);
    enterLabel->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"
                                             "QPushButton:disabled { opacity: 0.5; }"));
    connect(enterLabel, &QPushButton::clicked, this, &LessonCardView::enterClick);
    bottomV = new QWidget(this);
    // The style sheet below selects by this name, so the grey stays on the strip and does not
    // spread to the labels inside it.
    bottomV->setObjectName(QStringLiteral("bottomV"));
    bottomV->setAttribute(Qt::WA_StyledBackground);
    bottomV->setStyleSheet(QStringLiteral("QWidget#bottomV { background: %1; }")
                               .arg(NSColor::colorWithHexString(QStringLiteral("#F2F2F2")).name()));
    bottomTimeLabel = WidgetFactory::plainLabel(bottomV);
    bottomTypeLabel = WidgetFactory::plainLabel(bottomV);
    qiandaoImageV = new ScheduleImageView(this);
    qiandaoImageV->setImageNamed(QStringLiteral("签到"));
    qiandaoImageV->hide();
    queqinImageV = new ScheduleImageView(this);
    queqinImageV->setImageNamed(QStringLiteral("缺勤"));
    queqinImageV->hide();
    qingjiaImageV = new ScheduleImageView(this);
    qingjiaImageV->setImageNamed(QStringLiteral("请假"));
    qingjiaImageV->hide();
    ScheduleImageView::setButtonImage(enterLabel, QStringLiteral("进入课堂"));
    enterLabel->setAccessibleName(QStringLiteral("进入课堂"));
    setTimeText(QString(), QLatin1String(kDefaultTimeColor));
    styleViews();
    NotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("EnterEnable"),
                                                     [this](const Notification&) { setBtnEnable(); });
}

// The card's fixed looks: white with a light border, a grey bottom strip, a bold name.
void LessonCardView::styleViews() {
    WidgetStyle::set(this, QStringLiteral("background"), QStringLiteral("white"));
    NSView::setBorderColor(this, NSColor::colorWithHexString(QStringLiteral("#E3E3E3")), 1);
    WidgetFactory::setPixelSize(classNameLabel, 16);
    QFont bold = classNameLabel->font();
    bold.setBold(true);
    classNameLabel->setFont(bold);
    WidgetFactory::setPixelSize(teacherNameLabel, 14);
    WidgetFactory::setPixelSize(timeLabel, 15);
    WidgetFactory::setPixelSize(bottomTimeLabel, 13);
    WidgetFactory::setPixelSize(bottomTypeLabel, 13);
    bottomTypeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The cast gives the list one element type, since the first label is an ElidedLabel. timeLabel
    // is left out because setTimeText colours it by state.
    for (QLabel* label : {static_cast<QLabel*>(teacherNameLabel), bottomTimeLabel, bottomTypeLabel}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, NSColor::colorWithHexString(QStringLiteral("#666666")));
        label->setPalette(palette);
    }
}

LessonCardView::~LessonCardView() {
    stopTimer();
}

void LessonCardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCard();
}

// Several calls in one turn of the event loop lead to a single fill with the last lesson. Until
// then model() is already the new lesson and currentModel() still the one on the card.
void LessonCardView::setModel(const Lesson& model) {
    m_model = model;
    if (!m_fillQueued) {
        m_fillQueued = true;
        QTimer::singleShot(0, this, [this] { fillNow(); });
    }
}

void LessonCardView::fillNow() {
    // The flag turns the queued call into a no-op when fillNow was already called directly.
    if (m_fillQueued) {
        m_fillQueued = false;
        fill();
    }
}

void LessonCardView::fill() {
    m_currentModel = m_model;
    const Lesson& lesson = m_currentModel;
    const bool temporary = lesson.type() == LessonKind::Temporary;
    linshikeImageV->setVisible(temporary);
    m_teacherLeft = temporary ? m_variant.teacherLeftTemporary : m_variant.teacherLeftOther;

    headerImageV->setImageUrl(lesson.imgUrl(), ScheduleImages::imageNamed(QStringLiteral("DefaulteImage")));
    classNameLabel->setText(lesson.name());
    teacherHeaderImageV->setImageUrl(lesson.headPic(),
                                     ScheduleImages::imageNamed(QStringLiteral("老师默认头像")));
    teacherNameLabel->setText(lesson.teacherName());
    // Begin with its date, end with the time alone, as in "09-01 10:00-10:45".
    bottomTimeLabel->setText(QStringLiteral("%1-%2").arg(
        GH_Tools::transToTimeStemp(number(lesson.beginTime()), QStringLiteral("MM-dd HH:mm")),
        GH_Tools::transToTimeStemp(number(lesson.endTime()), QStringLiteral("HH:mm"))));
    // A kind outside 1 to 5 has no name: no kind text and no kind picture.
    const QString kind = LessonKind::name(lesson.type());
    bottomTypeLabel->setText(kind);
    pangtingImageV->setImageNamed(kind);
    pangtingImageV->setVisible(!kind.isEmpty());

    // Start from the neutral look, so that a reused card shows nothing of its last lesson and a
    // state outside 0 to 2 shows no state at all.
    qiandaoImageV->hide();
    timeImageV->show();
    timeLabel->show();
    setTimeImage(QString());
    setTimeText(QString(), QLatin1String(kDefaultTimeColor));
    ScheduleImageView::setButtonImage(enterLabel, QStringLiteral("进入课堂"));
    m_lastCountdown.reset();

    switch (lesson.status()) {
    case 0: {
        // Both times come with the lesson, so this choice does not depend on the local clock; the
        // countdown started below does.
        const qint64 now = number(lesson.nowTime());
        const qint64 begin = number(lesson.beginTime());
        const qint64 hourBefore = GH_Tools::oneHoursBefore(begin);
        if (now < hourBefore) {
            // A reused card may still be ticking for its last lesson, and a tick would overwrite
            // the look set here.
            stopTimer();
            setTimeImage(m_variant.farFillImage);
            setTimeText(m_variant.farFillText, m_variant.farFillColor);
            applyEnterPicture(false);
        } else if (now > hourBefore && now < begin) {
            // Only the picture is set here; the text stays empty until the next tick writes the
            // countdown.
            setTimeImage(QStringLiteral("Home_ClassStatus_NOStart"));
            // The countdown seen "one tick before" this fill, so that the first tick can pass 10:00.
            const qint64 left = begin / 1000 - m_clock();
            // Filled at 601 seconds left, the card stores 601 and the next tick shows 599, which
            // passes 600 and reminds. Storing 600, the value a tick would show now, would miss it.
            // A card filled at 600 or less does not remind.
            if (left > 0 && left < kHour) {
                m_lastCountdown = left;
            }
            creatTimer();
        }
        break;
    }
    case 1:
        applyInClassLook();
        break;
    case 2:
        setTimeImage(QStringLiteral("Home_ClassStatus_End"));
        setTimeText(QStringLiteral("已结束"), QStringLiteral("#999999"));
        break;
    default:
        break;
    }
    enterLabel->setVisible(lesson.status() == 0 || lesson.status() == 1);
    // Runs last, because the teacher's offset was chosen above from the lesson's kind.
    layoutCard();
}

// The enter button's picture by the child's attendance; with the teacher on leave the state
// picture and text are hidden when asked (in class) and shown otherwise.
void LessonCardView::applyEnterPicture(bool hideStateWhenTeacherAway) {
    switch (m_model.listeningStatus()) {
    case 3:
        ScheduleImageView::setButtonImage(enterLabel, QStringLiteral("已请假"));
        break;
    case 4:
        ScheduleImageView::setButtonImage(enterLabel, QStringLiteral("老师已请假"));
        // Only this case touches the visibility of the state views, so callers show them
        // beforehand; otherwise they could stay hidden from an earlier look.
        timeImageV->setVisible(!hideStateWhenTeacherAway);
        timeLabel->setVisible(!hideStateWhenTeacherAway);
        break;
    default:
        ScheduleImageView::setButtonImage(enterLabel, QStringLiteral("进入课堂"));
        break;
    }
    // Read back after the switch, so that the accessible name follows whichever picture was
    // chosen.
    enterLabel->setAccessibleName(ScheduleImageView::buttonImageName(enterLabel));
}

// Does not show the state picture and text itself: both callers do so first, and applyEnterPicture
// may then hide them again for a teacher on leave.
void LessonCardView::applyInClassLook() {
    setTimeImage(QStringLiteral("Home_ClassStatus_Live"));
    setTimeText(QStringLiteral("正在上课"), QStringLiteral("#FF0000"));
    qiandaoImageV->hide();
    enterLabel->show();
    applyEnterPicture(true);
}

void LessonCardView::applyEndedLook() {
    // An in-class look with the teacher on leave may have hidden these two.
    timeImageV->show();
    timeLabel->show();
    setTimeImage(QStringLiteral("Home_ClassStatus_End"));
    setTimeText(QStringLiteral("已结束"), QStringLiteral("#999999"));
    enterLabel->hide();
    qiandaoImageV->hide();
}

// Works out the look afresh from the local clock on each call, so a late or skipped tick does no
// harm to the countdown. The branches go from the last hour, to an hour or more ahead, to a begin
// that is reached or past.
void LessonCardView::timeji() {
    const Lesson& lesson = m_currentModel;
    const qint64 begin = number(lesson.beginTime());
    const qint64 end = number(lesson.endTime());
    const qint64 left = begin / 1000 - m_clock();
    if (left > 0 && left < kHour) {
        // One second less than what is left: 90 seconds show as 01:29. The countdown thus runs
        // from 59:58 at most down to 00:00, and the tick at zero left moves on to the looks below.
        const qint64 shown = left - 1;
        timeImageV->show();
        timeLabel->show();
        setTimeText(countdownText(shown));
        setTimeImage(QStringLiteral("Home_ClassStatus_NOStart"));
        qiandaoImageV->hide();
        enterLabel->show();
        applyEnterPicture(false);
        // Compares two ticks instead of testing for exactly 600, so a late tick from 602 to 598
        // still reminds. The next tick starts from 598 and does not remind again.
        const bool passedTenMinutes =
            m_lastCountdown && *m_lastCountdown > kReminderAt && shown <= kReminderAt;
        m_lastCountdown = shown;
        if (passedTenMinutes && m_variant.remindsAtTenMinutes && m_showAlertAction) {
            m_showAlertAction(m_model);
        }
        return;
    }
    // Outside the last hour there is no earlier countdown to compare with, so the first tick back
    // inside it cannot remind.
    m_lastCountdown.reset();
    // Reached when the local clock runs behind the service clock that started the timer. The timer
    // keeps going, so the countdown begins once the local clock is within the hour.
    if (left >= kHour) {
        timeImageV->show();
        timeLabel->show();
        setTimeImage(m_variant.farTickImage);
        setTimeText(m_variant.farTickText);
        qiandaoImageV->hide();
        return;
    }
    // From here the begin is reached or past. nowTime is the value delivered with the lesson and
    // does not advance between ticks; the local clock decides in the next test.
    if (end < number(lesson.nowTime())) {
        applyEndedLook();
    } else if ((end - begin) / 1000 >= -left) {
        // Here -left is the seconds since the begin: a lesson of 2700 seconds counts as in class
        // up to and including second 2700. Ticking stops, so this look stays until a new fill or
        // another call of timeji.
        stopTimer();
        timeImageV->show();
        timeLabel->show();
        applyInClassLook();
    } else {
        applyEndedLook();
    }
}

// Minutes are not carried into hours, so 3600 gives "60:00" and 599 gives "09:59". Negative input
// gives "00:00".
QString LessonCardView::countdownText(qint64 seconds) {
    const qint64 minutes = qMax<qint64>(0, seconds / 60);
    const qint64 rest = qMax<qint64>(0, seconds % 60);
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(rest));
}

void LessonCardView::creatTimer() {
    // At most one timer runs; filling again during a countdown keeps the one already ticking.
    if (m_timer) {
        return;
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    // A coarse timer may be off by some 5 percent, enough to make the shown seconds jump now and
    // then.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &LessonCardView::timeji);
    m_timer->start();
}

void LessonCardView::stopTimer() {
    if (m_timer) {
        m_timer->stop();
        // timeji calls this from the timer's own timeout signal, so the timer must outlive the
        // call. Clearing the pointer lets creatTimer start a new one at once.
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

void LessonCardView::enterClick() {
    // Disabled before the callback runs, so a second click cannot enter twice; it stays so until
    // setBtnEnable. The callback gets the lesson on the card, not one still waiting to be filled.
    enterLabel->setEnabled(false);
    if (m_enterClick) {
        m_enterClick(m_currentModel);
    }
}

void LessonCardView::setBtnEnable() {
    enterLabel->setEnabled(true);
}

void LessonCardView::setTimeText(const QString& text, const QString& colorHex) {
    timeLabel->setText(text);
    // Without a colour the label keeps its current one, which the ticks rely on for the countdown.
    if (!colorHex.isEmpty()) {
        QPalette palette = timeLabel->palette();
        palette.setColor(QPalette::WindowText, NSColor::colorWithHexString(colorHex));
        timeLabel->setPalette(palette);
    }
}

void LessonCardView::setTimeImage(const QString& name) {
    timeImageV->setImageNamed(name);
}
