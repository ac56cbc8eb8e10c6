/*
 * Shows the outcome of the three device tests and offers the next step. setStatusDic() takes a map
 * of statuses and schedules draw(), which fills one row for each device, then the summary and the
 * buttons. The overall result is kept in m_testStatus, which completeClick() later turns into the
 * reported answer. Statuses are read through statusOf() throughout, so the rows and the overall
 * result treat odd values alike.
 */
#include "devicecheck/JK_DeviceTestResultViewController.h"

#include "core/BaseView.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/NSImage.h"
#include "core/WidgetFactory.h"
#include "devicecheck/DeviceCheckStyle.h"
#include "home/JK_HomeWindowController.h"

#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {
// Rows start at 16, 92 and 168 (64 high, 12 apart), so the last ends at 232, above the summary at
// 256.
constexpr int kRowWidth = 500;
constexpr int kRowHeight = 64;
constexpr int kButtonWidth = 160;
constexpr int kButtonHeight = 40;
constexpr int kButtonTop = 400;

// Key i belongs to m_rows[i]: camera, loudspeaker, microphone. The methods that take a row number
// count from 1 instead.
const char* const kKeys[3] = {"0", "1", "2"};

void setTextColour(QLabel* label, const QString& hex) {
    // Works on a copy of the label's palette, so its other colours stay as they are.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, NSColor::colorWithHexString(hex));
    label->setPalette(palette);
}
} // namespace

JK_DeviceTestResultViewController::JK_DeviceTestResultViewController(QObject* parent)
    : BaseViewController(parent) {
}

void JK_DeviceTestResultViewController::setHomeWC(JK_HomeWindowController* homeWC) {
    m_homeWC = homeWC;
}

JK_HomeWindowController* JK_DeviceTestResultViewController::homeWC() const {
    return m_homeWC;
}

QWidget* JK_DeviceTestResultViewController::makeView() {
    auto* view = new QWidget;
    view->resize(800, 475);
    return view;
}

void JK_DeviceTestResultViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setupUI();
    // Installed after setupUI(), because layoutPage() uses the rows and buttons created there.
    view()->installEventFilter(this);
    layoutPage();
}

void JK_DeviceTestResultViewController::setupUI() {
    QWidget* root = view();
    const QString kinds[3] = {QStringLiteral("摄像头"), QStringLiteral("扬声器"), QStringLiteral("麦克风")};
    for (int i = 0; i < 3; ++i) {
        Row& row = m_rows[i];
        row.backView = DeviceCheckStyle::grayPanel(root);
        auto* icon = new QLabel(row.backView);
        icon->setPixmap(DeviceCheckStyle::picture(kinds[i], 28));
        icon->setGeometry(22, 18, 28, 28);
        QLabel* title = WidgetFactory::label(row.backView, kinds[i], 15, QStringLiteral("#333333"));
        title->setGeometry(62, 20, 70, 24);
        // The detail and result labels stay empty until draw() fills them.
        row.detailLabel = WidgetFactory::label(row.backView, QString(), 14, QStringLiteral("#666666"));
        row.detailLabel->setGeometry(140, 20, 230, 24);
        row.resultImage = new QLabel(row.backView);
        row.resultImage->setGeometry(392, 22, 20, 20);
        row.resultLabel = WidgetFactory::label(row.backView, QString(), 14, QStringLiteral("#333333"));
        row.resultLabel->setGeometry(418, 20, 60, 24);
    }
    m_completeBackView = new BaseView(root);
    // Hidden until the first draw(), as there is no result to sum up before that.
    m_completeBackView->hide();
    m_completeImageView = new QLabel(m_completeBackView);
    m_completeImageView->setGeometry(110, 10, 56, 56);
    m_cimpleteLabel = WidgetFactory::label(m_completeBackView, QString(), 16, QStringLiteral("#666666"));
    m_cimpleteLabel->setGeometry(180, 0, 300, 76);

    // Starts with the title for a failed test; draw() sets title and colour to match the result.
    m_completeBtn =
        DeviceCheckStyle::filledButton(root, QStringLiteral("重新检测"), QStringLiteral("#FF5736"), 20, 15);
    connect(m_completeBtn, &QPushButton::clicked, this, &JK_DeviceTestResultViewController::completeClick);
    m_outBtn =
        DeviceCheckStyle::filledButton(root, QStringLiteral("退出检测"), QStringLiteral("#4DC975"), 20, 15);
    connect(m_outBtn, &QPushButton::clicked, this, &JK_DeviceTestResultViewController::backClick);
}

bool JK_DeviceTestResultViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && isViewLoaded() && watched == view()) {
        layoutPage();
    }
    return BaseViewController::eventFilter(watched, event);
}

void JK_DeviceTestResultViewController::layoutPage() {
    const int width = view()->width();
    const int left = (width - kRowWidth) / 2;
    for (int i = 0; i < 3; ++i) {
        m_rows[i].backView->setGeometry(left, 16 + i * (kRowHeight + 12), kRowWidth, kRowHeight);
    }
    m_completeBackView->setGeometry(left, 256, kRowWidth, 76);
    const int centre = width / 2;
    // With a width of 800 and an offset of 105 this button starts at 425 and the exit button at
    // 215, a pair around the centre. After a pass the offset is 0 and this button stands alone at
    // 320.
    m_completeBtn->setGeometry(centre + m_rightBtnCenterXConstant - kButtonWidth / 2, kButtonTop,
                               kButtonWidth, kButtonHeight);
    m_outBtn->setGeometry(centre - 105 - kButtonWidth / 2, kButtonTop, kButtonWidth, kButtonHeight);
}

int JK_DeviceTestResultViewController::statusOf(const QVariantMap& statusDic, const QString& key) {
    bool number = false;
    // Going through text accepts both the number 1 and the string " 1 ". A missing key or text
    // that is no number counts as 0, a negative answer.
    const int status = statusDic.value(key).toString().trimmed().toInt(&number);
    return number ? status : 0;
}

// Passes only if all three statuses are exactly 1; a missing key reads as 0 and therefore fails
// the whole test.
bool JK_DeviceTestResultViewController::passes(const QVariantMap& statusDic) {
    for (const char* key : kKeys) {
        if (statusOf(statusDic, QString::fromLatin1(key)) != 1) {
            return false;
        }
    }
    return true;
}

QString JK_DeviceTestResultViewController::detailText(int row, int status) {
    static const QString texts[3][3] = {
        {QStringLiteral("可以看到"), QStringLiteral("您选择了“不可以看到“"),
         QStringLiteral("未检测到摄像头")},
        {QStringLiteral("可以听到声音"), QStringLiteral("您选择了“不可以听到声音“"),
         QStringLiteral("未检测到扬声器")},
        {QStringLiteral("可以看到波动"), QStringLiteral("您选择了“不可以看到波动“"),
         QStringLiteral("未检测到麦克风")},
    };
    if (row < 1 || row > 3) {
        return QString();
    }
    // Status 1 picks the first column, 0 the second, and any other value the "not detected" text.
    // Row 2 with status 3 gives texts[1][2], the text for a missing loudspeaker.
    const int column = status == 1 ? 0 : status == 0 ? 1 : 2;
    return texts[row - 1][column];
}

void JK_DeviceTestResultViewController::setStatusDic(const QVariantMap& statusDic) {
    qDebug() << "device statuses:" << statusDic;
    // Drawing waits for the event loop, and only the latest call draws. Two calls in a row take,
    // say, generations 4 and 5; when the first timer fires, 4 no longer equals 5 and it does
    // nothing. The map is captured by value, so it outlives the caller's copy, and with this as
    // context the timer does not fire once the controller is destroyed.
    const int generation = ++m_drawGeneration;
    QTimer::singleShot(0, this, [this, statusDic, generation] {
        if (generation == m_drawGeneration) {
            draw(statusDic);
        }
    });
}

void JK_DeviceTestResultViewController::draw(const QVariantMap& statusDic) {
    view(); // the rows exist from here on
    for (int i = 0; i < 3; ++i) {
        const int status = statusOf(statusDic, QString::fromLatin1(kKeys[i]));
        Row& row = m_rows[i];
        row.detailLabel->setText(detailText(i + 1, status));
        // Both a negative answer and a missing device are shown as abnormal; only the detail text
        // tells them apart.
        const bool works = status == 1;
        row.resultLabel->setText(works ? QStringLiteral("正常") : QStringLiteral("异常"));
        setTextColour(row.resultLabel, works ? QStringLiteral("#4DC975") : QStringLiteral("#FF0000"));
        row.resultImage->setPixmap(
            NSImage::imageNamed(works ? QStringLiteral("正常") : QStringLiteral("异常")));
    }
    // Kept for completeClick(), so that the button reports the result which is on the screen.
    m_testStatus = passes(statusDic);
    m_completeBackView->show();
    if (m_testStatus) {
        m_completeImageView->setPixmap(NSImage::imageNamed(QStringLiteral("对勾")));
        m_cimpleteLabel->setText(QStringLiteral("恭喜你设备检测通过!\n快去上课吧。"));
        setTextColour(m_cimpleteLabel, QStringLiteral("#666666"));
        NSButton::setTitleColor(m_completeBtn, Qt::white,
                                NSColor::colorWithHexString(QStringLiteral("#4DC975")),
                                QStringLiteral("完成检测"), 20, 15);
        // Takes effect in the layoutPage() call at the end, which has to follow both branches.
        m_rightBtnCenterXConstant = 0;
        m_outBtn->hide();
    } else {
        m_completeImageView->setPixmap(NSImage::imageNamed(QStringLiteral("异常-1")));
        m_cimpleteLabel->setText(QStringLiteral("设备状态异常!"));
        setTextColour(m_cimpleteLabel, QStringLiteral("#FF2A00"));
        NSButton::setTitleColor(m_completeBtn, Qt::white,
                                NSColor::colorWithHexString(QStringLiteral("#FF0000")),
                                QStringLiteral("重新检测"), 20, 15);
        m_rightBtnCenterXConstant = 105;
        m_outBtn->show();
    }
    // The button's title depends on the result, so its accessible name is renewed after either
    // branch.
    m_completeBtn->setAccessibleName(m_completeBtn->text());
    layoutPage();
}

void JK_DeviceTestResultViewController::completeClick() {
    if (clickAction) {
        // 1 reports a completed, passed check; 0 asks for the test to be run again, matching the
        // title draw() gave the button.
        clickAction(m_testStatus ? 1 : 0);
    }
}

void JK_DeviceTestResultViewController::backClick() {
    // Checked first so that leaving does not create a view just to close its window.
    if (isViewLoaded()) {
        // A view that is in no other window is its own window(); then there is nothing around it
        // to close. The home window is shown after the close.
        if (QWidget* window = view()->window(); window && window != view()) {
            window->close();
        }
    }
    if (m_homeWC) {
        m_homeWC->showWindow();
    }
}

// Row numbers run from 1 to 3, as in detailText(); any other number gives nullptr. The same holds
// for the three accessors below. They do not load the view themselves.
BaseView* JK_DeviceTestResultViewController::backView(int row) const {
    return row >= 1 && row <= 3 ? m_rows[row - 1].backView : nullptr;
}

QLabel* JK_DeviceTestResultViewController::detailLabel(int row) const {
    return row >= 1 && row <= 3 ? m_rows[row - 1].detailLabel : nullptr;
}

QLabel* JK_DeviceTestResultViewController::resultLabel(int row) const {
    return row >= 1 && row <= 3 ? m_rows[row - 1].resultLabel : nullptr;
}

QLabel* JK_DeviceTestResultViewController::resultImage(int row) const {
    return row >= 1 && row <= 3 ? m_rows[row - 1].resultImage : nullptr;
}
