/*
 * Builds a caption over a grid of two rows of six checkable colour buttons and turns a click into
 * the colour's text for the host. The constructor gives each button a tag made of a base plus its
 * place in the colour list. The click handler subtracts that base to find the colour, calls the
 * host's callback, then sets the frame of the whole grid again so that only the clicked swatch is
 * marked.
 */
#include "whiteboard/GH_ColorsSelectView.h"

#include "core/NSColor.h"
#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QVariant>

namespace {
// Border and checked state are changed together, so the drawn frame and isChecked() agree.
void frame(QPushButton* swatch, bool framed) {
    WidgetStyle::set(swatch, QStringLiteral("border"),
                     framed ? QStringLiteral("1px solid #FFFFFF") : QStringLiteral("0px solid transparent"));
    swatch->setChecked(framed);
}
} // namespace

GH_ColorsSelectView::GH_ColorsSelectView(QWidget* parent)
    : QWidget(parent), m_titleLable(WidgetFactory::plainLabel(this, QStringLiteral("颜色"))),
      m_colorView(new QWidget(this)), m_colorArray{QStringLiteral("#FFFFFF"), QStringLiteral("#9C9C9C"),
                                                   QStringLiteral("#2E3038"), QStringLiteral("#000000"),
                                                   QStringLiteral("#FD2C0A"), QStringLiteral("#FF6E00"),
                                                   QStringLiteral("#FFD400"), QStringLiteral("#98CE46"),
                                                   QStringLiteral("#00D8D2"), QStringLiteral("#0098F0"),
                                                   QStringLiteral("#9276C2"), QStringLiteral("#F8989A")} {
    setAccessibleName(QStringLiteral("颜色"));
    WidgetStyle::set(m_titleLable, QStringLiteral("color"), QStringLiteral("#FFFFFF"));
    WidgetStyle::set(m_titleLable, QStringLiteral("font-size"), QStringLiteral("12px"));
    m_titleLable->setGeometry(15, 0, 60, 16);
    // The width stays 0 until resizeEvent() stretches the grid to the widget.
    m_colorView->setGeometry(0, 16, 0, 84);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 6; ++column) {
            // Counted row by row: row 1, column 2 is index 8, "#00D8D2", placed at x 99, y 44.
            const int index = 6 * row + column;
            auto* swatch = new QPushButton(m_colorView);
            swatch->setFlat(true);
            swatch->setCheckable(true);
            swatch->setCursor(Qt::PointingHandCursor);
            swatch->setAccessibleName(QStringLiteral("颜色") + m_colorArray[index]);
            swatch->setToolTip(m_colorArray[index]);
            WidgetStyle::set(swatch, QStringLiteral("background-color"),
                             WidgetStyle::cssColor(NSColor::colorWithHexString(m_colorArray[index])));
            WidgetStyle::set(swatch, QStringLiteral("border-radius"), QStringLiteral("0px"));
            frame(swatch, false);
            swatch->setProperty("tag", kTagBase + index);
            swatch->setGeometry(42 * column + 15, 34 * row + 10, 24, 24);
            connect(swatch, &QPushButton::clicked, this, [this, swatch] { colorSelectAction(swatch); });
            m_temp.append(swatch);
        }
    }
    resize(42 * 5 + 15 + 24 + 15, kHeight);
}

// A null button or one without the property gives 0, which is below kTagBase and so is rejected by
// colorSelectAction().
qint64 GH_ColorsSelectView::tagOf(const QPushButton* button) {
    return button ? button->property("tag").toLongLong() : 0;
}

void GH_ColorsSelectView::colorSelectAction(QPushButton* sender) {
    const qint64 index = tagOf(sender) - kTagBase;
    if (index < 0 || index >= m_colorArray.size()) {
        return;
    }
    if (colorSelectBlock) {
        colorSelectBlock(m_colorArray[index]);
    }
    // The click has already toggled the button, so a second click on the framed swatch has just
    // unchecked it; setting every swatch anew checks it again.
    for (QPushButton* swatch : std::as_const(m_temp)) {
        frame(swatch, swatch == sender);
    }
}

void GH_ColorsSelectView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The caption ends at 16, and 16 + 84 is kHeight.
    m_colorView->setGeometry(0, m_titleLable->geometry().bottom() + 1, width(), 84);
}

// Keeps the pointer and reads the callback at each click, so the host may set or replace it later;
// the pointed-to function must outlive the palette. The palette has no parent yet, so the caller
// has to give it one or delete it.
GH_ColorsSelectView* GH_ColorsSelectView::forwardingTo(const std::function<void(const QString&)>* callback) {
    auto* palette = new GH_ColorsSelectView;
    palette->setColorSelectBlock([callback](const QString& colour) {
        if (*callback) {
            (*callback)(colour);
        }
    });
    return palette;
}
