/*
 * Draws one lesson as a fixed-height card and passes button clicks on to callbacks together with
 * the lesson. A new lesson is stored first and drawn later by a queued fill, which resets the
 * card, writes the texts, picks the state and attendance looks, and ends with a layout pass. The
 * fill does not place widgets itself: it sets the top offset and the two right margins, and the
 * layout code turns these and the current width into positions. The same layout code runs on every
 * resize, so a position set elsewhere would be lost.
 */
#include "schedule/JK_AllScheduleCollectionViewItem.h"

#include "core/GH_Tools.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/NSView.h"
#include "core/WidgetFactory.h"
#include "platform/JsonMapper.h"
#include "platform/WidgetStyle.h"
#include "schedule/ScheduleImageView.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Builds a button that behaves like a text label: it takes no keyboard focus and keeps the arrow
// cursor, so it does not look clickable.
QPushButton* labelButton(QWidget* parent, int pixelSize, const QString& colorHex) {
    QPushButton* button = WidgetFactory::linkButton(parent, QString(), pixelSize, colorHex);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::ArrowCursor);
    WidgetStyle::set(button, QStringLiteral("text-align"), QStringLiteral("left"));
    return button;
}

void setTint(QPushButton* button, const QString& colorHex) {
    WidgetStyle::set(button, QStringLiteral("color"),
                     WidgetStyle::cssColor(NSColor::colorWithHexString(colorHex)));
}

// Keeps the accessible name equal to the visible text, so change these titles through here and not
// with setText alone.
void setTitle(QPushButton* button, const QString& title) {
    button->setText(title);
    button->setAccessibleName(title);
}

} // namespace

JK_AllScheduleCollectionViewItem::JK_AllScheduleCollectionViewItem(QWidget* parent) : QWidget(parent) {
    WidgetStyle::set(this, QStringLiteral("background"), QStringLiteral("white"));
    // Created first, so it lies beneath its later siblings and its border does not cover them.
    backImageV = new QWidget(this);
    WidgetStyle::set(backImageV, QStringLiteral("border"), QStringLiteral("1px solid #EBEBEB"));
    WidgetStyle::set(backImageV, QStringLiteral("border-radius"), QStringLiteral("6px"));
    statusImageV = new ScheduleImageView(this);
    statusLabelBtn = labelButton(this, 14, QStringLiteral("#FF9F2F"));
    classNameLabelBtn = labelButton(this, 16, QStringLiteral("#333333"));
    QFont bold = classNameLabelBtn->font();
    bold.setBold(true);
    classNameLabelBtn->setFont(bold);
    teacherNameLabelBtn = labelButton(this, 13, QStringLiteral("#666666"));
    openTimeLabelBtn = labelButton(this, 13, QStringLiteral("#999999"));
    enterBtn = new QPushButton(QStringLiteral("进入课堂"), this);
    NSButton::setBackGroundColor(enterBtn, NSColor::colorWithHexString(QStringLiteral("#4DC975")), 15);
    enterBtn->hide();
    checkOnImageView = new ScheduleImageView(this);
    checkOnLabel = WidgetFactory::label(this, QString(), 14);
    checkOnContentLabel = new QPushButton(this);
    NSButton::setBackGroundColor(checkOnContentLabel, NSColor::colorWithHexString(QStringLiteral("#4DC975")),
                                 15);
    WidgetStyle::set(checkOnContentLabel, QStringLiteral("color"), QStringLiteral("white"));
    connect(checkOnContentLabel, &QPushButton::clicked, this, &JK_AllScheduleCollectionViewItem::enterClick);
    leaveImageView = new ScheduleImageView(this);
    replayBtn = new QPushButton(this);
    setTitle(replayBtn, QStringLiteral("课堂回放"));
    NSButton::setBackGroundColor(replayBtn, Qt::white, NSColor::colorWithHexString(QStringLiteral("#4DC975")),
                                 1, 15);
    setTint(replayBtn, QStringLiteral("#4DC975"));
    connect(replayBtn, &QPushButton::clicked, this, &JK_AllScheduleCollectionViewItem::replayClick);
    classSummaryBtn = new QPushButton(this);
    setTitle(classSummaryBtn, QStringLiteral("课堂总结"));
    NSButton::setBackGroundColor(classSummaryBtn, NSColor::colorWithHexString(QStringLiteral("#4DC975")), 15);
    WidgetStyle::set(classSummaryBtn, QStringLiteral("color"), QStringLiteral("white"));
    connect(classSummaryBtn, &QPushButton::clicked, this,
            &JK_AllScheduleCollectionViewItem::checkSummaryClick);
    for (QPushButton* button : {checkOnContentLabel, replayBtn, classSummaryBtn}) {
        button->setCursor(Qt::PointingHandCursor);
        WidgetFactory::setPixelSize(button, 14);
    }
    resetLook();
    resize(760, kHeight);
}

// The item's own look, before any lesson.
void JK_AllScheduleCollectionViewItem::resetLook() {
    // The state row must be shown again here, because a history lesson hides it and the item may
    // next show a lesson that is not history.
    statusImageV->show();
    statusLabelBtn->show();
    statusImageV->setImageNamed(QString());
    setTitle(statusLabelBtn, QString());
    checkOnImageView->hide();
    checkOnLabel->hide();
    checkOnContentLabel->hide();
    classSummaryBtn->hide();
    replayBtn->hide();
    leaveImageView->hide();
    // With both buttons 90 wide and the item 760 wide, replay spans 550 to 640 and summary 650 to
    // 740, which leaves a gap of 10.
    m_replayRight = 120;
    m_summaryRight = 20;
    m_topConstant = 29;
}

// Several calls before the event loop turns lead to a single fill, which shows the last lesson
// given. Until then the views still show the earlier lesson, while model() and the click callbacks
// already use the new one.
void JK_AllScheduleCollectionViewItem::setModel(const Lesson& model) {
    m_model = model;
    if (!m_fillQueued) {
        m_fillQueued = true;
        QTimer::singleShot(0, this, [this] { fillNow(); });
    }
}

// Runs a waiting fill at once. Clearing the flag turns the timer call still in the queue into a
// no-op; without a waiting fill this does nothing.
void JK_AllScheduleCollectionViewItem::fillNow() {
    if (m_fillQueued) {
        m_fillQueued = false;
        fill();
    }
}

void JK_AllScheduleCollectionViewItem::fill() {
    resetLook();
    const Lesson& lesson = m_model;
    setTitle(classNameLabelBtn, lesson.displayName());
    setTitle(teacherNameLabelBtn, QStringLiteral("授课老师:%1").arg(lesson.teacherName()));
    setTitle(openTimeLabelBtn, GH_Tools::transToTimeStemp(JsonMapper::integerValueOfText(lesson.beginTime()),
                                                          QStringLiteral("yyyy.MM.dd HH:mm")));
    // A state outside 0 to 2 shows no state.
    switch (lesson.status()) {
    case 0:
        statusImageV->setImageNamed(QStringLiteral("Home_ClassStatus_NOStart"));
        setTitle(statusLabelBtn, QStringLiteral("未开始"));
        setTint(statusLabelBtn, QStringLiteral("#FF9F2F"));
        break;
    case 1:
        statusImageV->setImageNamed(QStringLiteral("Home_ClassStatus_Live"));
        setTitle(statusLabelBtn, QStringLiteral("正在上课"));
        setTint(statusLabelBtn, QStringLiteral("#A2D4A5"));
        break;
    case 2:
        statusImageV->setImageNamed(QStringLiteral("Home_ClassStatus_End"));
        setTitle(statusLabelBtn, QStringLiteral("已结束"));
        setTint(statusLabelBtn, QStringLiteral("#787878"));
        leaveImageView->hide();
        break;
    default:
        break;
    }

    // The state decides whether some attendance marks appear, and the replay button needs a file
    // address.
    const bool ended = lesson.status() == 2;
    const bool recorded = !lesson.fileUrl().isEmpty();
    // A history test ignores the attendance value: it shows no mark and only the result button.
    if (lesson.isHistoryTest()) {
        setMark(QString(), QString(), false);
        setTitle(checkOnContentLabel, QStringLiteral("查看测评结果"));
        setButtons(true, false, false, 120, 20);
    } else {
        switch (lesson.listeningStatus()) {
        case 1:
            setMark(QStringLiteral("缺勤"), QStringLiteral("#507CFF"), true);
            // Without a summary button the replay button moves to the right edge: at width 760 it
            // starts at 760 - 20 - 90 = 650 instead of 550.
            setButtons(false, false, recorded, 20, 20);
            break;
        case 2:
            setMark(QStringLiteral("签到"), QStringLiteral("#00D1C8"), true);
            // The one case with a summary button, so replay keeps the margin of 120 to stay left
            // of it.
            setButtons(false, true, recorded, 120, 20);
            break;
        case 3:
            if (ended) {
                setMark(QStringLiteral("请假"), QStringLiteral("#FFC376"), true);
                setButtons(false, false, recorded, 20, 20);
            } else {
                // Before the lesson has ended, leave appears as a picture instead of a mark.
                // setButtons is not called here, since it would hide that picture; resetLook has
                // already hidden the mark and the buttons.
                leaveImageView->setImageNamed(QStringLiteral("已请假"));
                leaveImageView->show();
            }
            break;
        case 0:
            // The mark appears only once the lesson has ended; before that the card shows no
            // attendance.
            setMark(QStringLiteral("老师未到课"), QStringLiteral("#FF4967"), ended);
            setButtons(false, false, false, 120, 20);
            break;
        case 4:
            if (ended) {
                setMark(QStringLiteral("老师请假"), QStringLiteral("#FF9066"), true);
                setButtons(false, false, false, 120, 20);
            } else {
                leaveImageView->setImageNamed(QStringLiteral("老师已请假"));
                leaveImageView->show();
            }
            break;
        default:
            setMark(QString(), QStringLiteral("#FF9066"), true);
            setButtons(false, false, false, 120, 20);
            break;
        }
    }
    if (lesson.isHistory()) {
        statusImageV->hide();
        statusLabelBtn->hide();
        // The texts move up into the space of the hidden state row: the name starts at 10 + 6 = 16
        // instead of 29 + 6 = 35.
        m_topConstant = 10;
    }
    // Needed because the offset and margins may have changed without a resize event.
    layoutItem();
}

// The attendance mark: the picture named like the text, and the text in the colour.
void JK_AllScheduleCollectionViewItem::setMark(const QString& text, const QString& colorHex, bool shown) {
    checkOnImageView->setImageNamed(text);
    checkOnLabel->setText(text);
    // An empty colour leaves the previous one in the palette, which matters only if the mark is
    // shown.
    if (!colorHex.isEmpty()) {
        QPalette palette = checkOnLabel->palette();
        palette.setColor(QPalette::WindowText, NSColor::colorWithHexString(colorHex));
        checkOnLabel->setPalette(palette);
    }
    checkOnImageView->setVisible(shown);
    checkOnLabel->setVisible(shown);
}

// Sets all three buttons and both margins together, and also hides the leave picture, so a caller
// that wants that picture must show it afterwards.
void JK_AllScheduleCollectionViewItem::setButtons(bool evaluation, bool summary, bool replay, int replayRight,
                                                  int summaryRight) {
    checkOnContentLabel->setVisible(evaluation);
    classSummaryBtn->setVisible(summary);
    replayBtn->setVisible(replay);
    m_replayRight = replayRight;
    m_summaryRight = summaryRight;
    leaveImageView->hide();
}

void JK_AllScheduleCollectionViewItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutItem();
}

void JK_AllScheduleCollectionViewItem::layoutItem() {
    const int w = width();
    backImageV->setGeometry(0, 0, w, height());
    statusImageV->setGeometry(20, 14, 16, 16);
    statusLabelBtn->setGeometry(42, 10, 120, 24);
    // With the default offset of 29 the rows start at 35, 67 and 91, and the last ends at 113,
    // inside the height of 118.
    const int top = m_topConstant + 6;
    classNameLabelBtn->setGeometry(20, top, w / 2, 26);
    teacherNameLabelBtn->setGeometry(20, top + 32, w / 2, 22);
    openTimeLabelBtn->setGeometry(20, top + 56, w / 2, 22);
    checkOnImageView->setGeometry(w / 2 + 20, 50, 16, 16);
    checkOnLabel->setGeometry(w / 2 + 42, 46, 100, 24);
    constexpr int buttonWidth = 90;
    // This button covers the area of the summary button and part of the replay button, which works
    // because fill never shows it together with either.
    checkOnContentLabel->setGeometry(w - 20 - 120, 42, 120, 34);
    replayBtn->setGeometry(w - m_replayRight - buttonWidth, 42, buttonWidth, 34);
    classSummaryBtn->setGeometry(w - m_summaryRight - buttonWidth, 42, buttonWidth, 34);
    leaveImageView->setGeometry(w - 20 - 100, 12, 100, 32);
    enterBtn->setGeometry(w - 20 - 100, 42, 100, 34);
}

// Does nothing until a callback is set. The callback receives a reference to m_model, so calling
// setModel on this item inside it changes the lesson being read.
void JK_AllScheduleCollectionViewItem::enterClick() {
    if (m_enterClick) {
        m_enterClick(m_model);
    }
}

void JK_AllScheduleCollectionViewItem::replayClick() {
    if (m_replay) {
        m_replay(m_model);
    }
}

void JK_AllScheduleCollectionViewItem::checkSummaryClick() {
    if (m_summary) {
        m_summary(m_model);
    }
}
