/*
 * Builds the widgets of the class window and positions the contents of its top bar. The
 * constructor creates the back view, the background, the top bar and the bar for the own screen
 * share; the tooltip label, the masks and the share view are created by their accessors on first
 * use and start hidden. Positions are not set at construction: layoutTopBar() places both bars
 * from the margins it is given and then arranges what is in them. The button order of topButtons()
 * also selects the tooltip texts, so the two lists must change together.
 */
#include "classroom/LiveWindowView.h"

#include "classroom/LiveImages.h"
#include "core/BaseView.h"
#include "core/MaskView.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/WidgetFactory.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace {

// Shared by the bar's own geometry and the layout of its contents, so that both agree on the
// height.
constexpr int kBarHeight = 25;
constexpr int kIconButton = 28;

// In the order of topButtons(), as tooltipOf() is given an index into that list.
const char* const kTooltips[] = {"举手", "聊天", "窗口置顶", "最小化", "窗口缩放", "设置", "退出课堂"};

// The button has no text, so the purpose becomes its accessible name; without it a screen reader
// would have nothing to read. The caller sets the icon.
QPushButton* iconButton(QWidget* parent, const QString& purpose) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(purpose);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"
                                         "QPushButton:hover { background: #EEEEEE; border-radius: 3px; }"));
    button->setIconSize(QSize(16, 16));
    return button;
}

} // namespace

// The widgets are children of the window or of views inside it, so Qt deletes them with the window
// and not with this object.
LiveWindowView::LiveWindowView(QWidget* window, QObject* parent) : QObject(parent), m_window(window) {
    m_window->setObjectName(QStringLiteral("liveWindow"));
    m_window->setAttribute(Qt::WA_StyledBackground);
    // The rule names the object, so the dark background does not spread to child widgets. It
    // matches only while the object name set above stays the same.
    m_window->setStyleSheet(QStringLiteral("QWidget#liveWindow { background: #1c1c1c; }"));

    backView = new QWidget(m_window);
    backView->setObjectName(QStringLiteral("backView"));

    backgroundImageView = new QLabel(backView);
    backgroundImageView->setObjectName(QStringLiteral("backgroundImageView"));
    backgroundImageView->setAttribute(Qt::WA_StyledBackground);
    backgroundImageView->setStyleSheet(QStringLiteral("QLabel#backgroundImageView { background: #2B2C2E; }"));
    backgroundImageView->setScaledContents(false);

    buildTopBar();

    // Created after the top bar, so it is stacked above it. Both bars get the same rectangle, and
    // this one covers the other when shown.
    shareSelfNavView = new BaseView(backView);
    shareSelfNavView->setColor(NSColor::colorWithHexString(QStringLiteral("#2B2C2E")));
    shareSelfTitleLabel = WidgetFactory::label(shareSelfNavView, QString(), 13, QStringLiteral("#FFFFFF"),
                                               Qt::AlignLeft | Qt::AlignVCenter);
    // Text set on this label is read as HTML, so characters such as < and & have to be escaped in
    // plain text put into it.
    shareSelfTitleLabel->setTextFormat(Qt::RichText);
    shareSelfStopBtn = new QPushButton(shareSelfNavView);
    NSButton::setTitleColor(shareSelfStopBtn, Qt::white,
                            NSColor::colorWithHexString(QStringLiteral("#FF3B30")),
                            QStringLiteral("结束共享"), 4, 12);
    shareSelfStopBtn->setAccessibleName(QStringLiteral("结束共享"));
    shareSelfStopBtn->setCursor(Qt::PointingHandCursor);
    shareSelfNavView->hide();
}

// Creates the bar's widgets without placing them; they have no useful geometry until
// layoutTopBar() has run.
void LiveWindowView::buildTopBar() {
    topNavView = new BaseView(backView);
    topNavView->setObjectName(QStringLiteral("topNavView"));
    // The cast holds because the object was created as a BaseView on the line before; setColor()
    // is reached through that type.
    static_cast<BaseView*>(topNavView)->setColor(Qt::white);

    view1 = new BaseView(topNavView);
    static_cast<BaseView*>(view1)->setColor(NSColor::colorWithHexString(QStringLiteral("#FFCA28")));
    view2 = new BaseView(topNavView);
    static_cast<BaseView*>(view2)->setColor(NSColor::colorWithHexString(QStringLiteral("#4DC975")));
    classNameLabel = WidgetFactory::label(topNavView, QString(), 13, QStringLiteral("#333333"));

    // The captions of the top bar (room and student number, class clock, delay, hand) are read as
    // they show: their accessible name is their text, and the description says what they are.
    IDTitleBtn = new QPushButton(topNavView);
    NSButton::setTitleColor(IDTitleBtn, Qt::white, NSColor::colorWithHexString(QStringLiteral("#4DC975")),
                            QStringLiteral("ID"), 0, 11);
    IDTitleBtn->setAccessibleName(QStringLiteral("ID"));
    // The captions are buttons only for their look; refusing focus keeps them out of the Tab
    // order.
    IDTitleBtn->setFocusPolicy(Qt::NoFocus);
    IDBtn = new QPushButton(topNavView);
    NSButton::setBackGroundColor(IDBtn, Qt::white, NSColor::colorWithHexString(QStringLiteral("#4DC975")), 1,
                                 3);
    WidgetFactory::setPixelSize(IDBtn, 11);
    IDBtn->setAccessibleDescription(QStringLiteral("房间号和学生号"));
    IDBtn->setFocusPolicy(Qt::NoFocus);

    timeBtn = new QPushButton(topNavView);
    // Shows a placeholder until the class clock writes a time.
    NSButton::setTitleColor(timeBtn, NSColor::colorWithHexString(QStringLiteral("#4DC975")), Qt::white,
                            QStringLiteral("即将开课：--:--"), 0, 12);
    timeBtn->setAccessibleDescription(QStringLiteral("上课时间"));
    timeBtn->setFocusPolicy(Qt::NoFocus);

    wifiImageBtn = new QLabel(topNavView);
    wifiImageBtn->setAttribute(Qt::WA_StyledBackground);
    wifiImageBtn->setStyleSheet(QStringLiteral("background: #4DC975;"));
    wifiImageBtn->setAlignment(Qt::AlignCenter);
    wifiImageBtn->setPixmap(LiveImages::imageNamed(QStringLiteral("wifi"), QSize(14, 14)));
    wifiStatusBtn = new QPushButton(topNavView);
    NSButton::setBackGroundColor(wifiStatusBtn, Qt::white,
                                 NSColor::colorWithHexString(QStringLiteral("#4DC975")), 1, 3);
    WidgetFactory::setPixelSize(wifiStatusBtn, 11);
    wifiStatusBtn->setText(QStringLiteral("0ms"));
    wifiStatusBtn->setAccessibleDescription(QStringLiteral("网络延迟"));
    wifiStatusBtn->setFocusPolicy(Qt::NoFocus);

    rapidModeView = WidgetFactory::label(topNavView, QStringLiteral("极速模式"), 11,
                                         QStringLiteral("#FFFFFF"), Qt::AlignCenter);
    rapidModeView->setAttribute(Qt::WA_StyledBackground);
    rapidModeView->setStyleSheet(QStringLiteral("background: #FF8D31; border-radius: 3px;"));
    // Hidden from the start, but still given its place by layoutTopBarContents(), so showing it
    // needs no new layout.
    rapidModeView->hide();

    handBtn = new QPushButton(topNavView);
    handBtn->setAccessibleDescription(QStringLiteral("举手"));
    handBtn->setCursor(Qt::PointingHandCursor);
    setHandLook(QStringLiteral("举手"), Qt::white);

    messageBtn = iconButton(topNavView, QStringLiteral("聊天"));
    messageBtn->setIcon(LiveImages::imageNamed(QStringLiteral("聊天")));
    messageCountLabel =
        WidgetFactory::label(topNavView, QStringLiteral("(0)"), 11, QStringLiteral("#333333"));
    // Lets clicks through to what lies below; the label overlaps the chat button by one pixel.
    messageCountLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    redPointView = new BaseView(topNavView);
    redPointView->setObjectName(QStringLiteral("redPointView"));
    redPointView->setAttribute(Qt::WA_StyledBackground);
    // The point is laid out at 4 x 4, so the radius of 2 makes it a circle.
    redPointView->setStyleSheet(
        QStringLiteral("QWidget#redPointView { background: #FF3B30; border-radius: 2px; }"));
    // The point lies on top of the chat button, which would otherwise lose the clicks that land on
    // it.
    redPointView->setAttribute(Qt::WA_TransparentForMouseEvents);
    redPointView->hide();

    topBtn = iconButton(topNavView, QStringLiteral("窗口置顶"));
    // Qt flips the checked state on a click by itself; LiveTopBar::setTopClick() then sets it from
    // isFloating, so the flag has the last word.
    topBtn->setCheckable(true);
    minBtn = iconButton(topNavView, QStringLiteral("最小化"));
    maxBtn = iconButton(topNavView, QStringLiteral("窗口缩放"));
    setBtn = iconButton(topNavView, QStringLiteral("设置"));
    outClassBtn = iconButton(topNavView, QStringLiteral("退出课堂"));
    setButtonImage(topBtn, QStringLiteral("置顶"));
    setButtonImage(minBtn, QStringLiteral("最小化"));
    setButtonImage(maxBtn, QStringLiteral("最大化1"));
    setButtonImage(setBtn, QStringLiteral("设置"));
    setButtonImage(outClassBtn, QStringLiteral("退出"));
}

// Also stores the name as a property, since the image name cannot be read back from the icon.
// Changing an icon elsewhere without this method would leave the property out of date.
void LiveWindowView::setButtonImage(QPushButton* button, const QString& name) {
    button->setIcon(LiveImages::imageNamed(name));
    button->setProperty("imageName", name);
}

// Tells assistive tools that the caption has a new name. Call it after the text was set, because a
// reader may ask for the name as soon as it gets the event.
void LiveWindowView::announceCaption(QWidget* caption) {
    QAccessibleEvent event(caption, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

// Replaces the whole style sheet on each call, so the disabled look has to be part of it every
// time. The colour goes in as #rrggbb, for example #ffffff for white, which drops any
// transparency; the property keeps the full colour.
void LiveWindowView::setHandLook(const QString& title, const QColor& tint) {
    handBtn->setText(title);
    announceCaption(handBtn);
    handBtn->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: %1; font-size: 12px; border: none; border-radius: 7px;"
            " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #97E2FB, stop:1 #72B3E1); }"
            "QPushButton:disabled { background: #B8C7D1; }")
            .arg(tint.name()));
    handBtn->setProperty("tint", tint);
}

// The order is a contract with kTooltips: the chat button at index 1 gets the second text. A
// button added here needs its text at the same place there.
QList<QPushButton*> LiveWindowView::topButtons() const {
    return {handBtn, messageBtn, topBtn, minBtn, maxBtn, setBtn, outClassBtn};
}

// Returns an empty string for an index outside the table, including the -1 that indexOf() gives
// for an unknown button.
QString LiveWindowView::tooltipOf(int index) {
    return index >= 0 && index < int(std::size(kTooltips)) ? QString::fromUtf8(kTooltips[index]) : QString();
}

void LiveWindowView::layoutTopBar(double navLeft, double navTop, double navRight) {
    // Adding 0.5 before the cut to int rounds to the nearest pixel. A window 1400 wide with
    // margins of 60.4 on both sides gives 1279.7, cut to 1279. Margins wider than the window give
    // 0 instead of a negative width.
    const int width = qMax(0, int(m_window->width() - navLeft - navRight + 0.5));
    const QRect bar(int(navLeft + 0.5), int(navTop + 0.5), width, kBarHeight);
    topNavView->setGeometry(bar);
    shareSelfNavView->setGeometry(bar);
    layoutTopBarContents();
}

// Places the left group from the left edge and the buttons from the right edge. The widths of the
// class name and the ID caption are measured from their present text, so this has to run again
// after either text changes.
void LiveWindowView::layoutTopBarContents() {
    const int w = topNavView->width();
    const int h = kBarHeight;
    view1->setGeometry(8, 6, 4, 13);
    view2->setGeometry(14, 6, 4, 13);
    int x = 24;
    // The name gets its measured width plus 8, kept between 60 and 220. A text 30 wide gives 38,
    // raised to 60, so the ID badge starts at 24 + 60 + 8 = 92.
    const int nameWidth =
        qMin(220, classNameLabel->fontMetrics().horizontalAdvance(classNameLabel->text()) + 8);
    classNameLabel->setGeometry(x, 0, qMax(60, nameWidth), h);
    x += qMax(60, nameWidth) + 8;
    IDTitleBtn->setGeometry(x, 4, 22, 17);
    const int idWidth = qMax(90, IDBtn->fontMetrics().horizontalAdvance(IDBtn->text()) + 14);
    // Starts one pixel inside the 22-wide badge, so the badge and the framed caption join without
    // a gap; the delay caption does the same with its icon.
    IDBtn->setGeometry(x + 21, 4, idWidth, 17);
    x += 21 + idWidth + 10;
    timeBtn->setGeometry(x, 4, 140, 17);
    x += 148;
    wifiImageBtn->setGeometry(x, 4, 22, 17);
    wifiStatusBtn->setGeometry(x + 21, 4, 60, 17);
    x += 21 + 60 + 10;
    rapidModeView->setGeometry(x, 4, 60, 17);

    int right = w - 6;
    // Runs from the right edge inwards, so the leave button comes first. In a bar 1280 wide it
    // starts at 1274 - 28 = 1246, the settings button at 1216, and after the loop right is 1124.
    for (QPushButton* b : {outClassBtn, setBtn, maxBtn, minBtn, topBtn}) {
        right -= kIconButton;
        b->setGeometry(right, (h - 22) / 2, kIconButton, 22);
        right -= 2;
    }
    // Reserves 60 for the chat button and its count. Continuing the example, the button starts at
    // 1064, the count at 1091 and the red point at 1084.
    right -= 60;
    messageBtn->setGeometry(right, (h - 22) / 2, 28, 22);
    messageCountLabel->setGeometry(right + 27, 0, 30, h);
    redPointView->setGeometry(right + 20, 3, 4, 4);
    // Leaves a gap of 8 before the chat button: the hand button spans 996 to 1056 in the example.
    right -= 8 + 60;
    handBtn->setGeometry(right, 3, 60, 19);

    const int sw = shareSelfNavView->width();
    shareSelfStopBtn->setGeometry(sw - 84, 3, 76, 19);
    // The title starts at 12 and is 108 narrower than the bar, so it ends 12 before the stop
    // button at sw - 84. A very narrow bar gives it no width at all.
    shareSelfTitleLabel->setGeometry(12, 0, qMax(0, sw - 108), h);
}

// Created on first use as a child of the back view, so its position is in that view's coordinates.
QLabel* LiveWindowView::textLabel() {
    if (!m_textLabel) {
        m_textLabel = WidgetFactory::plainLabel(backView);
        m_textLabel->setObjectName(QStringLiteral("textLabel"));
        m_textLabel->setAlignment(Qt::AlignCenter);
        m_textLabel->setAttribute(Qt::WA_StyledBackground);
        // Keeps the tip from taking the pointer away from a button, which would send a Leave event
        // and hide the tip again.
        m_textLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_textLabel->setStyleSheet(
            QStringLiteral("QLabel#textLabel { background: #E5E5E5; color: #333333; font-size: 14px; }"));
        m_textLabel->hide();
    }
    return m_textLabel;
}

// A child of the window and not of the back view, so it can cover the top bar and the class area
// together. The alpha of 77 out of 255 dims them by about 30 percent.
MaskView* LiveWindowView::maskView() {
    if (!m_maskView) {
        m_maskView = new MaskView(m_window, QColor(0, 0, 0, 77));
        m_maskView->hide();
    }
    return m_maskView;
}

// Unlike the other mask this one is opaque. The re-fit in LiveWindowFit::changed1() does not size
// it, so that has to happen elsewhere.
MaskView* LiveWindowView::blackMaskView() {
    if (!m_blackMaskView) {
        m_blackMaskView = new MaskView(m_window, NSColor::colorWithHexString(QStringLiteral("#2d2d2d")));
        m_blackMaskView->setObjectName(QStringLiteral("blackMaskView"));
        m_blackMaskView->hide();
    }
    return m_blackMaskView;
}

// Asking for the view creates it, even when no share runs. It starts hidden in the back view.
QWidget* LiveWindowView::screenShareView() {
    if (!m_screenShareView) {
        m_screenShareView = new QWidget(backView);
        m_screenShareView->setObjectName(QStringLiteral("screenShareView"));
        m_screenShareView->setAttribute(Qt::WA_StyledBackground);
        m_screenShareView->setStyleSheet(QStringLiteral("QWidget#screenShareView { background: #000000; }"));
        m_screenShareView->hide();
    }
    return m_screenShareView;
}
