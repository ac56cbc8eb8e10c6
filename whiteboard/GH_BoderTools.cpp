/*
 * Builds a column of checkable tool buttons below a top button and manages their marks, colour
 * dots and hover label. A tool's index ties everything together: it is the position in m_temp and
 * m_titleArray, the number in the picture name, and, added to kTagBase, the button's "tag"
 * property. Clicks go to boarTools, which updates the marks and then calls boarderBlock;
 * setToolsType and setSelectTag change the marks without that call. Pointer entry and exit arrive
 * through eventFilter, which shows or hides one shared name label.
 */
#include "whiteboard/GH_BoderTools.h"

#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"
#include "whiteboard/BoardImages.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVariant>

namespace {

// The colour is also stored as a property, so it can be read back without parsing the style sheet.
void paintDot(QWidget* dot, const QString& hex) {
    WidgetStyle::set(dot, QStringLiteral("background-color"),
                     WidgetStyle::cssColor(NSColor::colorWithHexString(hex)));
    dot->setProperty("colour", NSColor::colorWithHexString(hex));
}

QWidget* dot(QPushButton* button) {
    auto* dot = new QWidget(button);
    // Lets a press on the dot reach the button beneath it.
    dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    dot->setAttribute(Qt::WA_StyledBackground);
    // Half of the 3 pixel side given in resizeEvent, which makes the dot round.
    WidgetStyle::set(dot, QStringLiteral("border-radius"), QStringLiteral("1.5px"));
    paintDot(dot, QStringLiteral("#FD2C0A"));
    return dot;
}

} // namespace

GH_BoderTools::GH_BoderTools(QWidget* parent)
    : BoardBarView(parent), m_titleArray{QStringLiteral("点选工具"), QStringLiteral("鼠标"),
                                         QStringLiteral("选框工具"), QStringLiteral("缩放移动"),
                                         QStringLiteral("画笔工具"), QStringLiteral("文本工具"),
                                         QStringLiteral("选择图片"), QStringLiteral("删除"),
                                         QStringLiteral("橡皮擦"),   QStringLiteral("向后撤回"),
                                         QStringLiteral("向前撤回")},
      m_toolsView(new QWidget(this)), m_toolsButton(new QPushButton(this)) {
    setAccessibleName(QStringLiteral("白板工具栏"));
    m_toolsButton->setFlat(true);
    m_toolsButton->setIcon(BoardImages::icon(QStringLiteral("Toos_Open")));
    m_toolsButton->setIconSize(QSize(22, 22));
    m_toolsButton->setAccessibleName(QStringLiteral("收起工具栏"));
    m_toolsButton->setToolTip(QStringLiteral("收起工具栏"));
    WidgetStyle::set(m_toolsButton, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(m_toolsButton, QStringLiteral("background-color"), QStringLiteral("transparent"));

    for (int index = 0; index < kToolCount; ++index) {
        const QString picture = QStringLiteral("Tools_%1").arg(index);
        // Tools 4 to 6 also get a still picture of the same image. It is created before its button
        // and so stacks below it, and its "index" property lets resizeEvent give both the same
        // rectangle.
        if (index >= 4 && index <= 6) {
            auto* under = new QLabel(m_toolsView);
            under->setObjectName(QStringLiteral("toolPicture%1").arg(index));
            under->setAlignment(Qt::AlignCenter);
            under->setPixmap(BoardImages::pixmap(picture, QSize(22, 22), devicePixelRatioF()));
            under->setProperty("index", index);
        }
        auto* button = new QPushButton(m_toolsView);
        button->setFlat(true);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty("tag", kTagBase + index);
        button->setIcon(BoardImages::icon(picture));
        button->setIconSize(QSize(22, 22));
        button->setAccessibleName(m_titleArray[index]);
        button->setAttribute(Qt::WA_Hover);
        WidgetStyle::set(button, QStringLiteral("border"), QStringLiteral("none"));
        WidgetStyle::set(button, QStringLiteral("border-radius"), QStringLiteral("5px"));
        if (index == 4) {
            m_tuyaPoint = dot(button);
        } else if (index == 5) {
            m_textPoint = dot(button);
        }
        connect(button, &QPushButton::clicked, this, [this, button] { boarTools(button); });
        // Enter and Leave go to the button, not to the bar, so the bar has to filter them to drive
        // the name label.
        button->installEventFilter(this);
        m_temp.append(button);
        mark(button, index == 4); // the bar starts with the pen
    }
    // Separators carry neither "index" nor a tag, so the general loop in resizeEvent passes over
    // them and they are placed on their own.
    for (int i = 0; i < 2; ++i) {
        auto* separator = new QWidget(m_toolsView);
        separator->setAttribute(Qt::WA_StyledBackground);
        WidgetStyle::set(separator, QStringLiteral("background-color"), QStringLiteral("#43454A"));
        m_separators.append(separator);
    }
    resize(40, kButtonHeight + kColumnHeight);
}

// Each step is a 30 pixel button plus a 12 pixel gap, with 20 more before tools 4 and 7. Tool 3
// starts at 126, tool 4 at 188, tool 6 at 272 and tool 7 at 334.
int GH_BoderTools::topOf(int index) {
    return 42 * index + (index >= 7 ? 40 : index >= 4 ? 20 : 0);
}

// Choosing a picture and the two undo directions are one-off actions: boarTools flashes their mark
// and leaves the current tool marked.
bool GH_BoderTools::isMomentary(int index) {
    return index == 6 || index == 9 || index == 10;
}

// A null button or one without the property gives 0.
qint64 GH_BoderTools::tagOf(const QAbstractButton* button) {
    return button ? button->property("tag").toLongLong() : 0;
}

bool GH_BoderTools::isMarked(const QAbstractButton* button) {
    return NSButton::selected(button);
}

void GH_BoderTools::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_toolsButton->setGeometry(0, 0, width(), kButtonHeight);
    m_toolsView->setGeometry(0, height() - kColumnHeight, width(), kColumnHeight);
    const int columnWidth = m_toolsView->width();
    // Only direct children are wanted: the dots are children of their buttons and are placed in
    // button coordinates below. Pictures supply "index" themselves, while for buttons it is worked
    // out from the tag.
    for (QWidget* child : m_toolsView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QVariant index = child->property("index");
        if (!index.isValid()) {
            if (auto* button = qobject_cast<QPushButton*>(child)) {
                index = int(tagOf(button) - kTagBase);
            }
        }
        if (index.isValid()) {
            child->setGeometry(5, topOf(index.toInt()), columnWidth - 10, 30);
        }
    }
    if (m_tuyaPoint) {
        // Centred in the button: a 40 pixel column has 30 pixel buttons, so the dot starts at x
        // 13.
        m_tuyaPoint->setGeometry((columnWidth - 10 - 3) / 2, 2, 3, 3);
        m_textPoint->setGeometry((columnWidth - 10 - 3) / 2, 2, 3, 3);
    }
    // Between tools 3 and 4, and 6 and 7: bottoms 180 and 330 above the column's bottom.
    m_separators[0]->setGeometry(6, kColumnHeight - 330 - 1, columnWidth - 12, 1);
    m_separators[1]->setGeometry(6, kColumnHeight - 180 - 1, columnWidth - 12, 1);
}

// Keeps the selected state, the background and the checked state in step. A click has already
// toggled the checkable button, so setChecked also restores the check when the marked tool is
// clicked again. It does not emit clicked, so boarTools is not re-entered.
void GH_BoderTools::mark(QPushButton* button, bool marked) {
    NSButton::setSelected(button, marked);
    WidgetStyle::set(button, QStringLiteral("background-color"),
                     marked ? QStringLiteral("#4DC975") : QStringLiteral("transparent"));
    button->setChecked(marked);
}

// A tag that no button carries clears all the marks.
void GH_BoderTools::markOnly(qint64 tag) {
    for (QPushButton* button : std::as_const(m_temp)) {
        mark(button, tagOf(button) == tag);
    }
}

// Takes a tool index, whereas setSelectTag takes the full tag: 4 here marks the same button as
// kTagBase + 4 there.
void GH_BoderTools::setToolsType(qint64 index) {
    m_toolsType = index;
    markOnly(kTagBase + index);
}

void GH_BoderTools::setSelectTag(qint64 tag) {
    m_selectTag = tag;
    markOnly(tag);
}

void GH_BoderTools::setTuyaColor(const QString& hex) {
    paintDot(m_tuyaPoint, hex);
}

void GH_BoderTools::setTextColor(const QString& hex) {
    paintDot(m_textPoint, hex);
}

void GH_BoderTools::boarTools(QPushButton* sender) {
    const qint64 index = tagOf(sender) - kTagBase;
    if (isMomentary(int(index))) {
        mark(sender, true);
        // The button is the timer's context object, so the call is dropped if the button is
        // destroyed within the second.
        QTimer::singleShot(1000, sender, [this, sender] { mark(sender, false); });
    } else {
        for (QPushButton* button : std::as_const(m_temp)) {
            if (button == sender) {
                mark(button, true);
                button->setIcon(BoardImages::icon(QStringLiteral("Tools_%1").arg(index)));
                // Created on the tool's first click and then kept; the button owns the effect, so
                // later clicks reuse it.
                if (!button->graphicsEffect()) {
                    auto* opacity = new QGraphicsOpacityEffect(button);
                    opacity->setOpacity(0.8);
                    button->setGraphicsEffect(opacity);
                }
            } else {
                mark(button, false);
            }
        }
    }
    // Runs after the marks are updated, for momentary tools too, and passes the index rather than
    // the tag.
    if (boarderBlock) {
        boarderBlock(index, sender);
    }
}

// Creates the label on first use without a parent; pointerEntered then gives it one.
QLabel* GH_BoderTools::textLabel() {
    if (!m_textLabel) {
        m_textLabel = WidgetFactory::plainLabel(nullptr);
        m_textLabel->setAlignment(Qt::AlignCenter);
        // Where the label overlaps a button it must not catch the pointer, or the button would get
        // a Leave and the label would hide.
        m_textLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_textLabel->setAttribute(Qt::WA_StyledBackground);
        WidgetStyle::set(m_textLabel, QStringLiteral("font-size"), QStringLiteral("14px"));
        WidgetStyle::set(m_textLabel, QStringLiteral("color"), QStringLiteral("#333333"));
        WidgetStyle::set(m_textLabel, QStringLiteral("background-color"), QStringLiteral("#D3D3D3"));
        // While the label has no parent, nothing else would delete it along with the bar. Once it
        // has one, that parent owns it. The label is the connection's context, so its own earlier
        // destruction removes the connection.
        connect(this, &QObject::destroyed, m_textLabel, [label = QPointer<QLabel>(m_textLabel)] {
            if (label && !label->parent()) {
                delete label.data();
            }
        });
    }
    return m_textLabel;
}

// Only observes: the event goes on to the base class, so the button still handles its own hover. A
// Leave before the label exists has nothing to hide.
bool GH_BoderTools::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        pointerEntered(static_cast<QEnterEvent*>(event)->scenePosition().toPoint());
    } else if (event->type() == QEvent::Leave && m_textLabel) {
        m_textLabel->hide();
    }
    return QWidget::eventFilter(watched, event);
}

void GH_BoderTools::pointerEntered(QPoint windowPos) {
    // The label lives in m_supView if set, otherwise in the bar's parent; with neither, no name is
    // shown.
    QWidget* host = m_supView ? m_supView.data() : parentWidget();
    if (!host) {
        return;
    }
    QLabel* label = textLabel();
    // Reparenting hides a widget, so it is done only when the host changes, and show() has to come
    // later.
    if (label->parentWidget() != host) {
        label->setParent(host);
    }
    // mapFrom needs the window to be an ancestor of the host, so the host must sit in the bar's
    // own window.
    const QPoint inHost = host->mapFrom(window(), windowPos);
    // The label is centred on the pointer's height: y 200 gives a top of 190 for its 20 pixels.
    label->setGeometry(40, inHost.y() - 10, 80, 20);
    // The tool whose button (with 5 pixels of slack) is under the pointer; between two buttons
    // the label keeps the name it had.
    for (int i = 0; i < m_temp.size(); ++i) {
        // A button at 100 matches 95 to 135 and the next, at 142, matches 137 to 177, so the
        // ranges never overlap.
        const int top = m_temp[i]->mapTo(window(), QPoint(0, 0)).y();
        if (windowPos.y() >= top - 5 && windowPos.y() <= top + 35) {
            label->setText(m_titleArray[i]);
        }
    }
    label->show();
    // Keeps the label above the host's other children.
    label->raise();
}
