/*
 * Builds the pen settings panel and turns the user's choices into callbacks. viewDidLoad creates
 * the shape buttons, the size slider and the colour view, then layout places them. A shape click
 * runs through ToolsSelectAction to toolSelectBlock, a slider move runs through progressAction to
 * toolSizeSelectBlock, and the colour view is handed toolColorSelectBlock. The slider itself holds
 * the size, and m_settingValue marks changes made by code so that they are not reported as the
 * user's.
 */
#include "whiteboard/JK_GraffitiToolsViewController.h"

#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"
#include "whiteboard/BoardImages.h"
#include "whiteboard/GH_ColorsSelectView.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVariant>
#include <QWidget>

namespace {

const char* const kShapeNames[] = {"画笔", "直线", "椭圆", "实心椭圆", "矩形", "实心矩形", "箭头"};

QLabel* caption(QWidget* parent, const QString& text) {
    QLabel* label = WidgetFactory::plainLabel(parent, text);
    WidgetStyle::set(label, QStringLiteral("color"), QStringLiteral("#FFFFFF"));
    WidgetStyle::set(label, QStringLiteral("font-size"), QStringLiteral("12px"));
    return label;
}

void showShape(QPushButton* button, qint64 index, bool chosen) {
    button->setIcon(BoardImages::icon(
        (chosen ? QStringLiteral("graffitiTools_Select_%1") : QStringLiteral("graffitiTools_%1"))
            .arg(index)));
    button->setChecked(chosen);
}

} // namespace

JK_GraffitiToolsViewController::JK_GraffitiToolsViewController(QObject* parent) : BaseViewController(parent) {
}

qint64 JK_GraffitiToolsViewController::codeOfShape(qint64 index) {
    // The position is the button index, so button 3 reports 7. The arrow, index 6, has no entry
    // and takes the fallback 100, as does an index out of range.
    static constexpr qint64 kCodes[] = {1, 4, 5, 7, 6, 8};
    return index >= 0 && index < 6 ? kCodes[index] : 100;
}

GH_ColorsSelectView* JK_GraffitiToolsViewController::colorSelectTools() {
    if (!m_colorSelectTools) {
        // Built on first use, without a parent until viewDidLoad gives it one. It receives the
        // address of the member, which is valid only as long as this controller lives.
        m_colorSelectTools = GH_ColorsSelectView::forwardingTo(&toolColorSelectBlock);
    }
    return m_colorSelectTools;
}

void JK_GraffitiToolsViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    QWidget* root = view();
    root->setAutoFillBackground(false); // the popover's dark background shows through
    root->setAccessibleName(QStringLiteral("画笔设置"));
    m_toolsLable = caption(root, QStringLiteral("形式"));
    m_toolsView = new QWidget(root);
    colorSelectTools()->setParent(root);
    m_progressView = new QSlider(Qt::Horizontal, root);
    m_progressValueLable = caption(root, QStringLiteral("20%"));
    m_progressValueLable->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_sizeLable = caption(root, QStringLiteral("大小"));

    for (int i = 0; i < kShapeCount; ++i) {
        auto* button = new QPushButton(m_toolsView);
        button->setFlat(true);
        button->setCheckable(true);
        button->setIconSize(QSize(20, 20));
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(QString::fromUtf8(kShapeNames[i]));
        button->setToolTip(QString::fromUtf8(kShapeNames[i]));
        WidgetStyle::set(button, QStringLiteral("border"), QStringLiteral("none"));
        button->setProperty("tag", kTagBase + i);
        showShape(button, i, i == 0);
        connect(button, &QPushButton::clicked, this, [this, button] { ToolsSelectAction(button); });
        m_toolsArray.append(button);
    }

    // The range must precede the value: a QSlider starts with 0 to 99 and would clamp the 200 that
    // 0.2 turns into.
    m_progressView->setRange(0, kSliderSteps);
    m_progressView->setAccessibleName(QStringLiteral("大小"));
    setProgressValue(0.2);
    connect(m_progressView, &QSlider::valueChanged, this, [this] {
        if (!m_settingValue) {
            progressAction();
        }
    });
    root->resize(264, 232);
    layout();
}

double JK_GraffitiToolsViewController::progressValue() const {
    return m_progressView ? double(m_progressView->value()) / kSliderSteps : 0.2;
}

void JK_GraffitiToolsViewController::setProgressValue(double value) {
    // The slider is null until viewDidLoad has made it, so the view is asked for first. The
    // percentage label is left as it is; progressAction writes it.
    view();
    m_settingValue = true;
    m_progressView->setValue(qRound(value * kSliderSteps));
    m_settingValue = false;
}

void JK_GraffitiToolsViewController::layout() {
    QWidget* root = view();
    const int width = root->width();
    m_toolsLable->setGeometry(15, 13, 60, 17);
    m_toolsView->setGeometry(15, 30, width - 15 - 15, 37);
    for (int i = 0; i < m_toolsArray.size(); ++i) {
        // At the loaded width of 264 the row is 234 wide and the buttons fill it exactly: the last
        // runs from 34 * 6 = 204 to 234.
        m_toolsArray[i]->setGeometry(34 * i, (37 - 20) / 2, 30, 20);
    }
    m_sizeLable->setGeometry(15, 67, 60, 17);
    m_progressView->setGeometry(15, 67 + 17 + 10, 184, 20);
    m_progressValueLable->setGeometry(width - 15 - 45, 67 + 17 + 10, 45, 20);
    colorSelectTools()->setGeometry(0, root->height() - GH_ColorsSelectView::kHeight, width,
                                    GH_ColorsSelectView::kHeight);
}

void JK_GraffitiToolsViewController::ToolsSelectAction(QPushButton* sender) {
    const qint64 index = sender->property("tag").toLongLong() - kTagBase;
    for (int i = 0; i < m_toolsArray.size(); ++i) {
        // Qt toggles a checkable button before it emits clicked, so a second click on the chosen
        // shape would leave it unchecked; setting every button again restores it.
        showShape(m_toolsArray[i], i, m_toolsArray[i] == sender);
    }
    if (toolSelectBlock) {
        toolSelectBlock(codeOfShape(index));
    }
}

void JK_GraffitiToolsViewController::progressAction() {
    if (progressValue() < 0.01) {
        // Positions 0 to 9 are lifted to 10, which makes 1 the smallest size reported. The nested
        // valueChanged is swallowed by m_settingValue, and the lines below read the lifted value.
        setProgressValue(0.01);
    }
    // The size in per cent as the student sees it: single precision, rounded by formatting.
    const float percent = float(progressValue()) * 100.0f;
    // The report is parsed from the label's text, so the two agree: position 256 gives 25.6, shown
    // as "26%" and reported as 26.
    const QString text = QString::asprintf("%.0f", double(percent));
    m_progressValueLable->setText(text + QLatin1Char('%'));
    if (toolSizeSelectBlock) {
        toolSizeSelectBlock(text.toLongLong());
    }
}
