/*
 * Builds the text settings panel: a row of size buttons above a colour view. A size click runs
 * through textFontSelectAction, which recolours the whole row with tint and then reports the size,
 * while the colour view is handed toolColorSelectBlock. The chosen size is kept nowhere but in the
 * buttons' own colour and checked state.
 */
#include "whiteboard/JK_TextToolsViewController.h"

#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"
#include "whiteboard/GH_ColorsSelectView.h"

#include <QLabel>
#include <QPushButton>
#include <QVariant>

namespace {
void tint(QPushButton* button, const QString& colour) {
    WidgetStyle::set(button, QStringLiteral("color"), colour);
    // The colour is also kept as a property so that tintOf can return it without reading the
    // style. The checked state follows from the colour, so the two cannot disagree.
    button->setProperty("tint", colour);
    button->setChecked(colour == QLatin1String("#FEFEFE"));
}
} // namespace

JK_TextToolsViewController::JK_TextToolsViewController(QObject* parent) : BaseViewController(parent) {
}

GH_ColorsSelectView* JK_TextToolsViewController::colorSelectTools() {
    if (!m_colorSelectTools) {
        // Created once, on first use, with the address of the member; this controller must
        // therefore outlive any use of that pointer.
        m_colorSelectTools = GH_ColorsSelectView::forwardingTo(&toolColorSelectBlock);
    }
    return m_colorSelectTools;
}

QString JK_TextToolsViewController::tintOf(const QPushButton* button) {
    return button ? button->property("tint").toString() : QString();
}

void JK_TextToolsViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    QWidget* root = view();
    root->setAutoFillBackground(false);
    root->setAccessibleName(QStringLiteral("文本设置"));
    // The size is set before the children are placed, because their frames below are computed from
    // the root's width and height.
    root->resize(264, 176);
    m_textFontLable = WidgetFactory::plainLabel(root, QStringLiteral("大小"));
    WidgetStyle::set(m_textFontLable, QStringLiteral("color"), QStringLiteral("#FFFFFF"));
    WidgetStyle::set(m_textFontLable, QStringLiteral("font-size"), QStringLiteral("12px"));
    m_textFontLable->setGeometry(15, 13, 60, 17);
    m_textFontView = new QWidget(root);
    m_textFontView->setGeometry(0, 30, root->width(), 45);
    colorSelectTools()->setParent(root);
    colorSelectTools()->setGeometry(0, root->height() - GH_ColorsSelectView::kHeight, root->width(),
                                    GH_ColorsSelectView::kHeight);
    for (int i = 0; i < kSizes.size(); ++i) {
        auto* button = new QPushButton(QString::number(kSizes[i]), m_textFontView);
        button->setFlat(true);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(QStringLiteral("字号") + QString::number(kSizes[i]));
        WidgetStyle::set(button, QStringLiteral("font-size"), QStringLiteral("12px"));
        WidgetStyle::set(button, QStringLiteral("border"), QStringLiteral("none"));
        WidgetStyle::set(button, QStringLiteral("text-align"), QStringLiteral("center"));
        tint(button, QStringLiteral("#999999"));
        button->setProperty("tag", kTagBase + i);
        // Buttons are 38 wide with a gap of 4; the sixth runs from 210 to 248, inside the width of
        // 264.
        button->setGeometry(42 * i, (45 - 20) / 2, 38, 20);
        connect(button, &QPushButton::clicked, this, [this, button] { textFontSelectAction(button); });
        m_toolsArray.append(button);
    }
}

void JK_TextToolsViewController::textFontSelectAction(QPushButton* sender) {
    for (QPushButton* button : std::as_const(m_toolsArray)) {
        // Every button is set again, including the sender: Qt has already toggled it, and a
        // repeated click would otherwise leave the chosen size unchecked.
        tint(button, button == sender ? QStringLiteral("#FEFEFE") : QStringLiteral("#999999"));
    }
    if (textFontSelectBlock) {
        // The button's title is the size itself, so the title must stay a plain number: the second
        // button reports 14.
        textFontSelectBlock(sender->text().toLongLong());
    }
}
