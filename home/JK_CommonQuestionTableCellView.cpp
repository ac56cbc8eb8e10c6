/*
 * Holds the text of the questions page in a constant table and draws one entry of it as a row. The
 * static lookups check the row number and convert the text, and the constructor fills its labels
 * through them, so cells and outside callers read the same source. Child widgets are placed by
 * hand on every resize, as no layout is used.
 */
#include "home/JK_CommonQuestionTableCellView.h"

#include "core/BaseView.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/WidgetFactory.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Both pointers refer to string literals, which last for the whole run, so nothing is freed.
struct Entry {
    const char* question;
    const char* answer;
};

// The order here is the order on the page: index 0 is shown as number 1. count() follows the table
// by itself, but the page loops to its own kRows of 10, so a new entry needs both changed.
// Adjacent literals join into one text, so the comma between question and answer matters.
const Entry kEntries[] = {
    {"孩子第一次上课前需要做哪些准备？",
     "请提前在电脑上登录，打开“设备检测”检查摄像头、麦克风和扬声器是否正常；准备好安静明亮的环境、耳机和孩子"
     "常用的文具，上课前10分钟进入教室等待老师。"},
    {"怎样进入课堂？",
     "在“我的课表”中找到当天的课程，课程开始前可以点击课程卡片上的进入按钮，通过设备检测后即可进入课堂。"
     "课程开始前10分钟，电脑会弹出上课提醒。"},
    {"进入课堂后听不到声音怎么办？", "请先检查电脑音量和耳机连接，再在课堂右上角的设置中选择正确的扬声器并调"
                                     "节音量；如果仍然没有声音，可以退出"
                                     "课堂重新进入。"},
    {"老师看不到孩子的画面怎么办？", "请确认摄像头没有被其他程序占用，并在系统设置中允许本程序使用摄像头；也"
                                     "可以在课堂设置中重新选择摄像头。"},
    {"网络不好、画面卡顿怎么办？", "建议使用有线网络或靠近路由器，关闭其他正在下载或观看视频的程序。课堂左上"
                                   "角会显示当前网络状况，信号较弱时"
                                   "请检查网络后重新进入课堂。"},
    {"孩子请假了怎么补课？",
     "请假的课程会显示在“我的班级”的请假记录中，请联系班主任老师安排补课，安排好的课程会出现在课表里。"},
    {"在哪里查看课后点评和测评结果？", "课程结束后，在课表或“我的班级”的已结束课程中点击“课后点评”或“测评结果"
                                       "”，即可查看老师的评价和孩子的表现。"},
    {"可以看课程回放吗？", "已结束且已录制的课程会出现回放按钮，点击即可观看课堂录像，方便孩子复习。"},
    {"一个账号可以添加几个孩子？", "一个账号最多可以添加三个孩子。点击左侧的孩子头像可以打开孩子列表，在那里"
                                   "查看和修改孩子信息、切换当前上课的孩子或添加新的孩子。"},
    {"如何修改账号信息或退出登录？",
     "点击右上角的账号，在菜单中可以查看和修改账号信息、切换账号、退出登录，也可以注销账号。"},
};

} // namespace

int JK_CommonQuestionTableCellView::count() {
    return int(std::size(kEntries));
}

// A row outside the table gives a null string: with ten entries, row 10 fails 10 < 10 and the
// table is not read.
QString JK_CommonQuestionTableCellView::question(int row) {
    return row >= 0 && row < count() ? QString::fromUtf8(kEntries[row].question) : QString();
}

QString JK_CommonQuestionTableCellView::answer(int row) {
    return row >= 0 && row < count() ? QString::fromUtf8(kEntries[row].answer) : QString();
}

JK_CommonQuestionTableCellView::JK_CommonQuestionTableCellView(int row, QWidget* parent) : QWidget(parent) {
    m_questionNumberBtn = new QPushButton(QString::number(row + 1), this);
    m_questionNumberBtn->setFocusPolicy(Qt::NoFocus);
    NSButton::setTitleColor(m_questionNumberBtn, Qt::white,
                            NSColor::colorWithHexString(QStringLiteral("#4DC975")), QString::number(row + 1),
                            12, 14);
    m_questionNumberBtn->setAccessibleName(QStringLiteral("问题%1").arg(row + 1));
    m_questionLabel = WidgetFactory::label(this, question(row), 16);
    m_questionLabel->setWordWrap(true);
    m_answerLabel =
        WidgetFactory::label(this, answer(row), 14, QStringLiteral("#666666"), Qt::AlignLeft | Qt::AlignTop);
    m_answerLabel->setWordWrap(true);
    m_lineView = new BaseView(this);
    awakeFromNib();
}

// Called by the constructor as its last step, since it needs m_lineView to exist.
void JK_CommonQuestionTableCellView::awakeFromNib() {
    m_lineView->setColor(NSColor::colorWithHexString(QStringLiteral("#EEEEEE")));
}

void JK_CommonQuestionTableCellView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int width = this->width();
    m_questionNumberBtn->setGeometry(24, 24, 24, 24);
    // The 84 is the 60 to the left of the text plus a right margin of 24. In a row 175 high the
    // answer gets 95 and ends at y 157, above the separator at y 174.
    m_questionLabel->setGeometry(60, 20, width - 84, 32);
    m_answerLabel->setGeometry(60, 62, width - 84, height() - 80);
    m_lineView->setGeometry(24, height() - 1, width - 48, 1);
}
