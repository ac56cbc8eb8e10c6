/*
 * Assembles the bar from flat buttons and labels, places them by hand and turns clicks into
 * callbacks. The constructor wires each button to a std::function member that is read at click
 * time, so the board may set or replace it after construction. Positions come from the resize
 * handler, computed from the bar's width and height. The page text goes through currentPageLength,
 * whose result picks plain or rich display, while the zoom text is handed to its label unchanged.
 */
#include "whiteboard/GH_BoarderControlView.h"

#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"
#include "whiteboard/BoardImages.h"

#include <QLabel>
#include <QPushButton>

namespace {

QPushButton* flatButton(QWidget* parent, const QString& purpose) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(purpose);
    button->setToolTip(purpose);
    WidgetStyle::set(button, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(button, QStringLiteral("background-color"), QStringLiteral("transparent"));
    return button;
}

QLabel* caption(QWidget* parent) {
    QLabel* label = WidgetFactory::plainLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    WidgetStyle::set(label, QStringLiteral("color"), QStringLiteral("#FFFFFF"));
    WidgetStyle::set(label, QStringLiteral("font-size"), QStringLiteral("16px"));
    return label;
}

} // namespace

GH_BoarderControlView::GH_BoarderControlView(QWidget* parent)
    : BoardBarView(parent), m_forwardButton(flatButton(this, QStringLiteral("上一步"))),
      m_backButton(flatButton(this, QStringLiteral("下一步"))), m_pageCountLable(caption(this)),
      m_scaleRatioBtn(caption(this)), m_amplificationPicture(new QLabel(this)),
      m_narrowPicture(new QLabel(this)), m_amplificationButton(flatButton(this, QStringLiteral("放大"))),
      m_narrowButton(flatButton(this, QStringLiteral("缩小"))) {
    setAccessibleName(QStringLiteral("翻页和缩放"));
    m_pageCountLable->setAccessibleName(QStringLiteral("页码"));
    m_scaleRatioBtn->setAccessibleName(QStringLiteral("缩放比例"));
    // The forward button is the previous step (上一步) at the left edge; the back button is the next
    // step (下一步).
    m_forwardButton->setIcon(BoardImages::icon(QStringLiteral("GH_Live_Forward")));
    m_backButton->setIcon(BoardImages::icon(QStringLiteral("GH_Live_Back")));
    m_forwardButton->setIconSize(QSize(20, 20));
    m_backButton->setIconSize(QSize(20, 20));
    m_amplificationPicture->setPixmap(
        BoardImages::pixmap(QStringLiteral("GH_Live_Amplification"), QSize(20, 20), devicePixelRatioF()));
    m_narrowPicture->setPixmap(
        BoardImages::pixmap(QStringLiteral("GH_Live_Narrow"), QSize(20, 20), devicePixelRatioF()));
    m_amplificationPicture->setAlignment(Qt::AlignCenter);
    m_narrowPicture->setAlignment(Qt::AlignCenter);
    // The zoom pictures are separate labels sharing the buttons' rectangles. The transparent
    // buttons must stay on top, or the labels would cover them.
    m_amplificationButton->raise();
    m_narrowButton->raise();
    // Calling an empty std::function throws, so a click without a callback is ignored.
    connect(m_forwardButton, &QPushButton::clicked, this, [this] {
        if (forwardBlock) {
            forwardBlock();
        }
    });
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (backBlock) {
            backBlock();
        }
    });
    connect(m_amplificationButton, &QPushButton::clicked, this, [this] {
        if (amplificationBlock) {
            amplificationBlock();
        }
    });
    connect(m_narrowButton, &QPushButton::clicked, this, [this] {
        if (narrowBlcok) {
            narrowBlcok();
        }
    });
    // Qt delivers the resize event before the bar is first shown, and that event places the
    // children.
    resize(350, 30);
}

// At 350 x 30 the step buttons start at x 15 and 130 with top -5, the page label covers 58 to 116,
// and the zoom buttons start at 180 and 283.
void GH_BoarderControlView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int centreY = height() / 2;
    // The step buttons are 30 x 40 and stand out of the bar; here they are clipped to it.
    const int stepTop = centreY - 20;
    const int backLeft = w / 2 - 30 - 15;
    m_backButton->setGeometry(backLeft, stepTop, 30, 40);
    m_forwardButton->setGeometry(15, stepTop, 30, 40);
    const int pageLeft = 15 + 30 + 13;
    // The width is w / 2 - 116, so the clamp takes effect on bars narrower than 232.
    m_pageCountLable->setGeometry(pageLeft, 0, qMax(0, backLeft - 13 - pageLeft), height());
    const int zoomInLeft = backLeft + 30 + 20;
    const int zoomOutLeft = w - 42 - 25;
    const QRect zoomIn(zoomInLeft, centreY - 12, 25, 25);
    const QRect zoomOut(zoomOutLeft, centreY - 12, 25, 25);
    m_amplificationPicture->setGeometry(zoomIn);
    m_amplificationButton->setGeometry(zoomIn);
    m_narrowPicture->setGeometry(zoomOut);
    m_narrowButton->setGeometry(zoomOut);
    // QRect::right() is left + width - 1: with zoom-in at 180 it is 204, so the label starts at
    // 205 and is 78 wide, ending just before 283.
    m_scaleRatioBtn->setGeometry(zoomIn.right() + 1, centreY - 12, qMax(0, zoomOutLeft - zoomIn.right() - 1),
                                 25);
}

// "12  /  30" has its slash at 4 and gives 2; "3/12" has it at 1, which clamps to 0, the same
// result as no slash.
int GH_BoarderControlView::currentPageLength(const QString& text) {
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    return slash < 0 ? 0 : int(qMax<qsizetype>(0, slash - 2));
}

void GH_BoarderControlView::setPageCount(const QString& text) {
    m_pageCount = text;
    const int n = currentPageLength(text);
    if (n <= 0) {
        // Shows markup characters literally and undoes the rich format an earlier call may have
        // left.
        m_pageCountLable->setTextFormat(Qt::PlainText);
        m_pageCountLable->setText(text);
    } else {
        m_pageCountLable->setTextFormat(Qt::RichText);
        // Rich text would collapse the double spaces without white-space:pre. Both parts are
        // escaped, and the two-argument arg() fills them in one pass, so a "%2" inside the text is
        // not replaced.
        m_pageCountLable->setText(
            QStringLiteral("<span style=\"white-space:pre\"><u style=\"color:#4DC975\">%1</u>%2</span>")
                .arg(text.left(n).toHtmlEscaped(), text.mid(n).toHtmlEscaped()));
    }
    m_pageCountLable->setAccessibleName(QStringLiteral("页码 ") + text);
}

void GH_BoarderControlView::setScaleRatio(const QString& text) {
    m_scaleRatioBtn->setText(text);
}
