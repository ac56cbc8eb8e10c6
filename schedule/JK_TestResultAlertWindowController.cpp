/*
 * Shows one test result in a small notice window and reports its dismissal through a callback. The
 * views are built once, when the window loads; a result handed to setModel() is stored at once but
 * written into the views by fill() on a later turn of the event loop, or earlier through
 * fillNow(). The ratings, stars and level words are handled as parallel arrays in the order
 * spoken, attitude, understanding, and that order has to agree in levelWord(), setUpUI() and
 * fill().
 */
#include "schedule/JK_TestResultAlertWindowController.h"

#include "core/BaseView.h"
#include "core/BaseWindow.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/WidgetFactory.h"
#include "core/WindowKeys.h"
#include "platform/JsonMapper.h"
#include "platform/WidgetStyle.h"
#include "schedule/CloseButtonRoute.h"
#include "schedule/StarRow.h"

#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

JK_TestResultAlertWindowController::JK_TestResultAlertWindowController(QObject* parent)
    : BaseWindowController(parent) {
}

// Reads the rating as a whole number, ignoring spaces around it, and uses it as a 1-based index
// into the row's words: row 1 with "3" gives words[1].at(2), "较好". The range check comes before
// the lookup, so "0", "6", an empty text or a row of 3 gives an empty string.
QString JK_TestResultAlertWindowController::levelWord(int row, const QString& rating) {
    static const QStringList words[3] = {
        {QStringLiteral("无基础"), QStringLiteral("简单沟通"), QStringLiteral("基本沟通"),
         QStringLiteral("熟悉"), QStringLiteral("精通")},
        {QStringLiteral("恶劣"), QStringLiteral("一般"), QStringLiteral("较好"), QStringLiteral("良好"),
         QStringLiteral("认真")},
        {QStringLiteral("较差"), QStringLiteral("一般"), QStringLiteral("较好"), QStringLiteral("良好"),
         QStringLiteral("优秀")},
    };
    bool ok = false;
    const int value = rating.trimmed().toInt(&ok);
    if (row < 0 || row > 2 || !ok || value < 1 || value > 5) {
        return QString();
    }
    return words[row].at(value - 1);
}

void JK_TestResultAlertWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    window()->setWindowTitle(QStringLiteral("测评结果"));
    setUpUI();
    CloseButtonRoute::route(window(), this, [this] { sureClick(); });
}

void JK_TestResultAlertWindowController::setUpUI() {
    QWidget* w = window();
    QLabel* title = WidgetFactory::label(w, QStringLiteral("测评结果"), 18);
    title->setGeometry(30, 10, 300, 40);
    classPeriodLabel = WidgetFactory::label(w, QString(), 15, QStringLiteral("#4DC975"));
    classPeriodLabel->setGeometry(30, 56, 500, 24);
    const QStringList rows{QStringLiteral("口语表达"), QStringLiteral("学习态度"),
                           QStringLiteral("理解能力")};
    // Addresses of the member pointers, so that the loop can assign the members themselves. Row i
    // sits 32 pixels below the one before: the captions are at y 94, 126 and 158.
    QWidget** stars[] = {&spokenStarView, &attitudeStarView, &understandStarView};
    QLabel** levels[] = {&spokenLevelLabel, &attitudeLevelLabel, &understandLevelLabel};
    for (int i = 0; i < 3; ++i) {
        QLabel* caption = WidgetFactory::label(w, rows.at(i), 14);
        caption->setGeometry(30, 94 + 32 * i, 80, 20);
        *stars[i] = new QWidget(w);
        (*stars[i])->setGeometry(120, 97 + 32 * i, 130, 14);
        StarRow::setCaption(*stars[i], rows.at(i));
        *levels[i] = WidgetFactory::label(w, QString(), 14, QStringLiteral("#FF9F2F"));
        (*levels[i])->setGeometry(270, 94 + 32 * i, 160, 20);
    }
    QLabel* appraise = WidgetFactory::label(w, QStringLiteral("老师评价"), 14);
    appraise->setGeometry(30, 196, 200, 20);
    teacherApraiseTextView = new QTextBrowser(w);
    teacherApraiseTextView->setGeometry(30, 222, 500, 170);
    teacherApraiseTextView->setStyleSheet(QStringLiteral(
        "background: #F7F8FA; border: none; border-radius: 3px; font-size: 14px; color: #333333;"));
    // Made after the rating and appraisal views so that it lies above them. It spans y 50 to 410,
    // which leaves the title and the button at y 420 in view.
    noDataView = new BaseView(w);
    noDataView->setGeometry(0, 50, 560, 360);
    noDataView->setColor(Qt::white);
    QLabel* noData = WidgetFactory::label(noDataView, QStringLiteral("未参加本次测评，暂无测评结果"), 15,
                                          QStringLiteral("#999999"), Qt::AlignCenter);
    noData->setGeometry(noDataView->rect());
    noDataView->hide();
    sureBtn = new QPushButton(QStringLiteral("确定"), w);
    sureBtn->setGeometry(220, 420, 120, 34);
    sureBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setBackGroundColor(sureBtn, NSColor::colorWithHexString(QStringLiteral("#E8FFEF")), 15);
    WidgetStyle::set(sureBtn, QStringLiteral("color"), QStringLiteral("#4DC975"));
    connect(sureBtn, &QPushButton::clicked, this, &JK_TestResultAlertWindowController::sureClick);
    // A notice: Return and Escape both take its one way out.
    WindowKeys::setDefaultButton(w, sureBtn);
    WindowKeys::setCancelButton(w, sureBtn);
}

// Several calls within one turn cause a single fill, with the last model. With this as the timer's
// context, the queued call is dropped if the controller is destroyed first.
void JK_TestResultAlertWindowController::setModel(const JK_TestResultModel& model) {
    m_model = model;
    if (!m_fillQueued) {
        m_fillQueued = true;
        QTimer::singleShot(0, this, [this] { fillNow(); });
    }
}

// fill() uses the labels without null checks, and setUpUI() makes them as the window loads, so
// window() is called first. The flag makes the work happen once per queued model: after a direct
// call here, the pending timer finds it false and does nothing.
void JK_TestResultAlertWindowController::fillNow() {
    window();
    if (m_fillQueued) {
        m_fillQueued = false;
        fill();
    }
}

void JK_TestResultAlertWindowController::fill() {
    classPeriodLabel->setText(m_model.proficiencyLevelStr());
    teacherApraiseTextView->setPlainText(m_model.appraiseContent());
    const QString rates[] = {m_model.spokenRate(), m_model.attitudeRate(), m_model.understandRate()};
    QWidget* stars[] = {spokenStarView, attitudeStarView, understandStarView};
    QLabel* levels[] = {spokenLevelLabel, attitudeLevelLabel, understandLevelLabel};
    for (int i = 0; i < 3; ++i) {
        // The old stars go: a new result must not show through the previous one's pictures.
        qDeleteAll(stars[i]->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        StarRow::fill(stars[i], JsonMapper::integerValueOfText(rates[i]));
        levels[i]->setText(levelWord(i, rates[i]));
    }
    noDataView->setVisible(!m_model.ifInClass());
    noDataView->raise();
}

// Shared end of the button, its Return and Escape keys and the window's close. It just notifies;
// hiding or closing the window is left to the callback.
void JK_TestResultAlertWindowController::sureClick() {
    if (sureClickCallback) {
        sureClickCallback();
    }
}
