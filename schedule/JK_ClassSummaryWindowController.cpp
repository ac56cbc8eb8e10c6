/*
 * Shows one lesson's summary and refills it when the model or the list of screenshots is replaced.
 * The setters store the data and queue a fill on the event loop; fillNow then hands over to
 * fillModel and fillScreenshots, which write into the widgets built by setUpUI. Whether there are
 * screenshots decides the content size, and setContentSize carries that on to the button and the
 * window. Thumbnails and the large picture share m_selectPicUrl, the picture currently chosen.
 * Opening or closing the enlarged picture also changes what Return and Escape do.
 */
#include "schedule/JK_ClassSummaryWindowController.h"

#include "core/BaseView.h"
#include "core/BaseWindow.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/NSView.h"
#include "core/ScreenFit.h"
#include "core/WidgetFactory.h"
#include "core/WindowKeys.h"
#include "platform/ImageLoader.h"
#include "platform/WidgetStyle.h"
#include "schedule/ClickableLabel.h"
#include "schedule/CloseButtonRoute.h"
#include "schedule/ScheduleImageView.h"
#include "schedule/ScheduleImages.h"
#include "schedule/StarRow.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QColor hex(const char* text) {
    return NSColor::colorWithHexString(QLatin1String(text));
}

// The style sheet has no selector, so it reaches child widgets as well. The text view inside the
// comment box overrides it with a transparent background.
void paint(QWidget* view, const char* colorHex, int radius = 0) {
    view->setAttribute(Qt::WA_StyledBackground);
    view->setStyleSheet(
        QStringLiteral("background: %1; border-radius: %2px;").arg(hex(colorHex).name()).arg(radius));
}

// The comment box ends at 232 + 140 = 372, so the screenshots start 13 pixels below it. They are
// 330 high and end at 715, just above the button, which then sits at 780 - 56 = 724.
constexpr int kScreenshotsTop = 385;

} // namespace

JK_ClassSummaryWindowController::JK_ClassSummaryWindowController(QObject* parent)
    : BaseWindowController(parent) {
}

void JK_ClassSummaryWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    window()->setWindowTitle(QStringLiteral("课堂总结"));
    setUpUI();
    // The close button gets the same way out as "确定". sureClick does no more than run
    // sureCallBack, so closing the window is left to whoever set that callback.
    CloseButtonRoute::route(window(), this, [this] { sureClick(); });
    // However it is placed and whatever it holds, the window stays on the screen.
    ScreenFit::follow(window());
}

void JK_ClassSummaryWindowController::setUpUI() {
    // The content scrolls inside the window when the screen is too short for all of it.
    auto* layout = new QVBoxLayout(window());
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroller = new QScrollArea(window());
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size setContentSize gives it. A resizable widget would be fitted to
    // the viewport, and a short window would squeeze it instead of scrolling.
    m_scroller->setWidgetResizable(false);
    layout->addWidget(m_scroller);
    QWidget* w = new QWidget;
    w->setObjectName(QStringLiteral("summaryContent"));
    w->setAutoFillBackground(true);
    w->resize(kWithoutScreenshots);
    m_scroller->setWidget(w);
    titleBackGroundView = new QWidget(w);
    titleBackGroundView->setGeometry(0, 0, 600, 50);
    paint(titleBackGroundView, "#F7F8FA");
    QLabel* title = WidgetFactory::label(titleBackGroundView, QStringLiteral("课堂总结"), 18);
    title->setGeometry(20, 0, 300, 50);

    classNameLabel = WidgetFactory::label(w, QString(), 15);
    classNameLabel->setGeometry(30, 66, 540, 24);
    teacherNameLabel = WidgetFactory::label(w, QString(), 15);
    teacherNameLabel->setGeometry(30, 96, 540, 24);

    const QStringList rows{QStringLiteral("专注度"), QStringLiteral("互动性"), QStringLiteral("掌握度")};
    // Pointers to the three fields, so that the loop can fill them in the order of the captions.
    // For i = 2 the caption is at y = 194 and its stars at 197.
    QWidget** hosts[] = {&focusStarView, &interactStarView, &holdStarView};
    for (int i = 0; i < 3; ++i) {
        QLabel* caption = WidgetFactory::label(w, rows.at(i), 14);
        caption->setGeometry(30, 134 + 30 * i, 70, 20);
        *hosts[i] = new QWidget(w);
        (*hosts[i])->setGeometry(105, 137 + 30 * i, 130, 14);
        StarRow::setCaption(*hosts[i], rows.at(i));
    }

    commentBackGroudView = new QWidget(w);
    commentBackGroudView->setGeometry(30, 232, 540, 140);
    paint(commentBackGroudView, "#F7F8FA", 3);
    teacherCommentTextView = new QTextBrowser(commentBackGroudView);
    teacherCommentTextView->setGeometry(10, 10, 520, 120);
    teacherCommentTextView->setFrameShape(QFrame::NoFrame);
    teacherCommentTextView->setStyleSheet(
        QStringLiteral("background: transparent; font-size: 14px; color: #333333;"));
    noCommentView = WidgetFactory::label(commentBackGroudView, QStringLiteral("老师暂未填写评语"), 14,
                                         QStringLiteral("#999999"));
    noCommentView->setGeometry(0, 0, 540, 140);
    // The field is declared as a plain QWidget, but the object is the label made just above, so
    // the cast holds.
    static_cast<QLabel*>(noCommentView)->setAlignment(Qt::AlignCenter);
    noCommentView->hide();

    screenshotsView = new BaseView(w);
    screenshotsView->setGeometry(30, kScreenshotsTop, 540, 330);
    bottomImageView = new ClickableLabel(screenshotsView);
    bottomImageView->setGeometry(0, 0, 540, 250);
    bottomImageView->setScaledContents(true);
    bottomImageView->setAccessibleName(QStringLiteral("课堂截图"));
    connect(bottomImageView, &ClickableLabel::clicked, this,
            &JK_ClassSummaryWindowController::tapBigImageView);
    scrollView = new QScrollArea(screenshotsView);
    scrollView->setGeometry(0, 260, 540, 70);
    scrollView->setFrameShape(QFrame::NoFrame);
    scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView->setWidget(new QWidget);
    screenshotsView->hide();

    sureBtn = new QPushButton(QStringLiteral("确定"), w);
    sureBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setBackGroundColor(sureBtn, hex("#E8FFEF"), 15);
    WidgetStyle::set(sureBtn, QStringLiteral("color"), hex("#4DC975").name());
    connect(sureBtn, &QPushButton::clicked, this, &JK_ClassSummaryWindowController::sureClick);
    placeSureButton(kWithoutScreenshots.height());
    useSureButtonKeys();
}

void JK_ClassSummaryWindowController::useSureButtonKeys() {
    // Return and Escape take the window's one way out ("确定"); over a picture, Escape closes the
    // picture and Return does nothing.
    QWidget* w = window();
    // closeChatImage clears m_maskView at once, while its button lives on until the deferred
    // delete runs. Testing the button alone would leave Escape on a button that is about to go.
    const bool picture = m_maskView && m_pictureCloseBtn;
    WindowKeys::setDefaultButton(w, picture ? nullptr : sureBtn);
    WindowKeys::setCancelButton(w, picture ? m_pictureCloseBtn.data() : sureBtn);
}

// Centred in the 600 wide content (240 + 120 + 240). With a height of 450 the button is at y = 394
// and leaves 22 pixels below it.
void JK_ClassSummaryWindowController::placeSureButton(int windowHeight) {
    sureBtn->setGeometry(240, windowHeight - 56, 120, 34);
}

// Null until setUpUI has made the scroll area.
QWidget* JK_ClassSummaryWindowController::contentView() const {
    return m_scroller ? m_scroller->widget() : nullptr;
}

void JK_ClassSummaryWindowController::setContentSize(const QSize& size) {
    contentView()->resize(size);
    placeSureButton(size.height());
    // The window is as large as its content unless the screen is shorter: then it takes the
    // screen's height and the content scrolls.
    QWidget* w = window();
    const QRect available = ScreenFit::availableArea(w);
    // Title bar and borders count towards the height on the screen, but they are measured only
    // while the window is visible; before that they are taken as 0.
    const int decoration = w->isVisible() ? w->frameGeometry().height() - w->height() : 0;
    QSize windowSize = size;
    // With 700 pixels available, a decoration of 30 and content 780 high, 810 does not fit, so the
    // window becomes 670 high. It is also widened by the vertical scroll bar, which would
    // otherwise cover part of the content, since sideways scrolling is off.
    if (available.isValid() && size.height() + decoration > available.height()) {
        windowSize.setHeight(available.height() - decoration);
        windowSize.rwidth() += m_scroller->verticalScrollBar()->sizeHint().width();
    }
    w->resize(windowSize);
    ScreenFit::keepInside(w);
}

// Several calls before the event loop runs again lead to one fill, with the last model. The timer
// is bound to this, so it does not fire once the controller is gone.
void JK_ClassSummaryWindowController::setModel(const JK_ClassSummaryModel& model) {
    m_model = model;
    if (!m_modelQueued) {
        m_modelQueued = true;
        QTimer::singleShot(0, this, [this] { fillNow(); });
    }
}

void JK_ClassSummaryWindowController::setScreenshotsArray(const QStringList& screenshots) {
    m_screenshotsArray = screenshots;
    // An enlarged picture belongs to the old list, so it closes now and does not wait for the
    // queued fill.
    closeChatImage();
    if (!m_screenshotsQueued) {
        m_screenshotsQueued = true;
        QTimer::singleShot(0, this, [this] { fillNow(); });
    }
}

// Clears each flag before its fill. When this is called directly, a timer still pending finds both
// flags false and does nothing.
void JK_ClassSummaryWindowController::fillNow() {
    // Called for its effect, not its result: the fills below use widgets that exist only after
    // windowDidLoad has run.
    window();
    if (m_modelQueued) {
        m_modelQueued = false;
        fillModel();
    }
    if (m_screenshotsQueued) {
        m_screenshotsQueued = false;
        fillScreenshots();
    }
}

void JK_ClassSummaryWindowController::fillModel() {
    classNameLabel->setText(QStringLiteral("课节名称:%1").arg(m_model.className()));
    teacherNameLabel->setText(QStringLiteral("授课老师:%1").arg(m_model.teacherName()));
    StarRow::fill(focusStarView, m_model.absorbedLevel());
    StarRow::fill(interactStarView, m_model.interactionLevel());
    StarRow::fill(holdStarView, m_model.graspLevel());
    const bool hasComment = !m_model.evaluateContent().isEmpty();
    // The hint and the text view share the same box, so exactly one of them is shown.
    noCommentView->setVisible(!hasComment);
    teacherCommentTextView->setVisible(hasComment);
    // Set as plain text, so that markup in a comment appears as typed.
    teacherCommentTextView->setPlainText(m_model.evaluateContent());
}

// Rebuilds the strip from scratch and selects the first picture. An empty list hides the whole
// section and goes back to the smaller content size.
void JK_ClassSummaryWindowController::fillScreenshots() {
    QWidget* strip = scrollView->widget();
    qDeleteAll(m_thumbnails);
    m_thumbnails.clear();
    if (m_screenshotsArray.isEmpty()) {
        screenshotsView->hide();
        setContentSize(kWithoutScreenshots);
        return;
    }
    screenshotsView->show();
    setContentSize(kWithScreenshots);
    m_selectPicUrl = m_screenshotsArray.first();
    ImageLoader::shared()->setImage(bottomImageView, m_selectPicUrl,
                                    ScheduleImages::imageNamed(QStringLiteral("DefaulteImage")));
    // Thumbnails are 100 wide with gaps of 10, and the last one has no gap after it: three of them
    // need 110 * 3 - 10 = 320.
    strip->setGeometry(0, 0, 110 * int(m_screenshotsArray.size()) - 10, 60);
    for (int i = 0; i < m_screenshotsArray.size(); ++i) {
        auto* thumbnail = new ClickableLabel(strip);
        thumbnail->setGeometry(110 * i, 0, 100, 60);
        thumbnail->setScaledContents(true);
        thumbnail->setProperty("tag", 100 + i);
        thumbnail->setAccessibleName(QStringLiteral("课堂截图%1").arg(i + 1));
        ImageLoader::shared()->setImage(thumbnail, m_screenshotsArray.at(i),
                                        ScheduleImages::imageNamed(QStringLiteral("DefaulteImage")));
        connect(thumbnail, &ClickableLabel::clicked, this, [this, i] { tapSmallImageView(i); });
        // A child added to a parent that is already visible stays hidden until it is shown itself.
        thumbnail->show();
        m_thumbnails.append(thumbnail);
    }
    markThumbnail(0);
}

// The others get a transparent border of the same width rather than none. An index outside the
// list clears the mark everywhere.
void JK_ClassSummaryWindowController::markThumbnail(int index) {
    for (int i = 0; i < m_thumbnails.size(); ++i) {
        NSView::setBorderColor(m_thumbnails.at(i), i == index ? hex("#4DC975") : QColor(Qt::transparent), 2);
    }
}

void JK_ClassSummaryWindowController::tapSmallImageView(int index) {
    // The old thumbnails stay until the queued fill runs, while m_screenshotsArray is already the
    // new list. A click in between can carry an index beyond its end.
    if (index < 0 || index >= m_screenshotsArray.size()) {
        return;
    }
    m_selectPicUrl = m_screenshotsArray.at(index);
    ImageLoader::shared()->setImage(bottomImageView, m_selectPicUrl,
                                    ScheduleImages::imageNamed(QStringLiteral("DefaulteImage")));
    markThumbnail(index);
}

// Builds the enlarged picture only when none is open. The mask is a child of the window and not of
// the scrolled content, so it covers the visible area whatever the scroll position.
void JK_ClassSummaryWindowController::tapBigImageView() {
    QWidget* w = window();
    if (!m_maskView) {
        m_maskView = new QWidget(w);
        m_maskView->setObjectName(QStringLiteral("pictureMask"));
        m_maskView->setAttribute(Qt::WA_StyledBackground);
        // Selected by object name, so the black background stays off the label and the button
        // inside.
        m_maskView->setStyleSheet(QStringLiteral("QWidget#pictureMask { background: #000000; }"));
        m_maskView->setGeometry(w->rect());
        auto* picture = new QLabel(m_maskView);
        picture->setGeometry(m_maskView->rect());
        picture->setAlignment(Qt::AlignCenter);
        ImageLoader::shared()->setImage(picture, m_selectPicUrl,
                                        ScheduleImages::imageNamed(QStringLiteral("DefaulteImage")));
        auto* close = new QPushButton(m_maskView);
        close->setFlat(true);
        close->setAccessibleName(QStringLiteral("关闭"));
        close->setGeometry(m_maskView->width() - 100, 0, 100, 100);
        close->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        ScheduleImageView::setButtonImage(close, QStringLiteral("关闭 (1) 拷贝-1"));
        connect(close, &QPushButton::clicked, this, &JK_ClassSummaryWindowController::closeChatImage);
        m_pictureCloseBtn = close;
    }
    m_maskView->show();
    m_maskView->raise();
    useSureButtonKeys();
}

void JK_ClassSummaryWindowController::closeChatImage() {
    if (m_maskView) {
        m_maskView->hide();
        // The deletion is deferred because this also runs from the click of the close button, a
        // child of the mask, which must outlive its own signal. The mask is hidden first so that
        // it disappears at once.
        m_maskView->deleteLater();
        m_maskView = nullptr;
    }
    // Must come after m_maskView is cleared, since that pointer decides which button gets the
    // keys.
    useSureButtonKeys();
}

void JK_ClassSummaryWindowController::sureClick() {
    if (sureCallBack) {
        sureCallBack();
    }
}
