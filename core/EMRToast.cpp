/*
 * Places a short notice as a child widget of a window, then lets it fade and delete itself. Show
 * picks the window first: the one asked for if it is visible, else the newest main window, and
 * nothing happens when there is neither. The constructor takes the frame before it builds the
 * label, because the label is laid out from the toast's own width and height. From then on a timer
 * leads to the fade and the fade to deletion, while an event filter on the parent keeps the toast
 * centred.
 */
#include "core/EMRToast.h"

#include "core/NSColor.h"
#include "core/WidgetFactory.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWindow>

namespace {

// The width of the application's first window: toasts are as wide as it, whichever window shows them.
int firstWindowWidth(QWidget* fallback) {
    // Popups, tooltips and other special kinds are passed over, so an open menu listed first
    // doesn't set the width.
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        const Qt::WindowType type = w->type();
        if (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool) {
            return w->width();
        }
    }
    return fallback ? fallback->width() : 0;
}

const char* kSystemGrey = "#8E8E93";

// Windows that let the mouse through are overlays, not a place where the user works, so they don't
// count as main.
bool isMainKind(const QWidget* w) {
    return w->windowType() == Qt::Window && !w->testAttribute(Qt::WA_TransparentForMouseEvents) &&
           !w->windowFlags().testFlag(Qt::WindowTransparentForInput);
}

} // namespace

QWidget* EMRToast::mainWindow() {
    // The window system's windows come in the order they were made: the last one made is the one in
    // use (sign-in, then home, then a class). One that is minimised is taken only when nothing else
    // is up.
    const QWidgetList widgets = QApplication::topLevelWidgets();
    const QWindowList windows = QGuiApplication::topLevelWindows();
    QWidget* minimised = nullptr;
    // Walked backwards, so the newest window is met first and the search can end at the first one
    // that is up.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWindow* window = *it;
        for (QWidget* w : widgets) {
            if (w->windowHandle() != window || !w->isVisible() || !isMainKind(w)) {
                continue;
            }
            if (!w->isMinimized()) {
                return w;
            }
            // Keeps the first minimised window met, which is the newest; older ones found later
            // don't replace it.
            minimised = minimised ? minimised : w;
        }
    }
    return minimised;
}

QWidget* EMRToast::targetWindow(QWidget* asked) {
    QWidget* w = asked ? asked->window() : nullptr;
    // A popup (a menu, a popover) shows the toast in the window it belongs to.
    while (w && (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) && w->parentWidget()) {
        w = w->parentWidget()->window();
    }
    if (w && w->isVisible()) {
        return w;
    }
    // Reached for a null widget as well as for one whose window is hidden.
    return mainWindow();
}

void EMRToast::Show(const QString& text) {
    Show(text, QApplication::activeWindow());
}

void EMRToast::Show(const QString& text, QWidget* asked) {
    QWidget* window = targetWindow(asked);
    if (!window) {
        return;
    }
    const int width = firstWindowWidth(window);
    // The band: 100 high, its bottom 200 above the bottom of the content.
    const QRect frame(0, window->height() - 200 - 100, width, 100);
    auto* toast = new EMRToast(frame, text, window);
    // Only x changes here: the frame already has its top 300 above the window's bottom, as
    // centreInParent puts it. In a window 800 high the band runs from 500 to 600.
    toast->centreInParent();
    toast->show();
    toast->raise();
}

EMRToast::EMRToast(const QRect& frame, const QString& text, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("EMRToast"));
    setGeometry(frame);
    config(text);
    if (parent) {
        parent->installEventFilter(this);
    }
}

void EMRToast::config(const QString& text) {
    const int w = width();
    m_contentLabel = WidgetFactory::plainLabel(this, text); // a message of the service, as written
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_contentLabel->setAccessibleName(text);
    m_contentLabel->setAlignment(Qt::AlignCenter);
    m_contentLabel->setWordWrap(true);
    QFont font = m_contentLabel->font();
    font.setPixelSize(15);
    m_contentLabel->setFont(font);

    // The text wraps at 20 pixels from either side, and the box adds 10 around it. In a toast 600
    // wide, text measuring 200 by 18 gives a box of 220 by 38 at x 190, y 62, so its bottom meets
    // the band's.
    const QRect fitting = m_contentLabel->fontMetrics().boundingRect(
        QRect(0, 0, qMax(0, w - 40), 50), Qt::AlignCenter | Qt::TextWordWrap, text);
    const int boxW = fitting.width() + 20;
    const int boxH = fitting.height() + 20;
    // Only a line break in the text itself chooses the larger radius; text that merely wraps keeps
    // 7.
    m_cornerRadius = text.contains(QLatin1Char('\n')) ? 10 : 7;
    m_contentLabel->setGeometry((w - boxW) / 2, height() - boxH, boxW, boxH);
    const QString grey = NSColor::colorWithHexString(QString::fromLatin1(kSystemGrey)).name();
    m_contentLabel->setStyleSheet(QStringLiteral("QLabel#contentLabel { color: white; background-color: %1; "
                                                 "border: 2px solid %1; border-radius: %2px; }")
                                      .arg(grey)
                                      .arg(m_cornerRadius));

    // The toast is the timer's context, so a toast destroyed earlier with its window is never
    // called.
    QTimer::singleShot(kVisibleMs, this, &EMRToast::dismiss);
}

void EMRToast::dismiss() {
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1.0);
    setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(kFadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // Deletion waits for the event loop, since the signal comes from an animation the toast owns.
    connect(fade, &QPropertyAnimation::finished, this, &QObject::deleteLater);
    fade->start();
}

void EMRToast::centreInParent() {
    if (QWidget* p = parentWidget()) {
        // A toast wider than its parent gets a negative x and is cut equally on both sides: 1000
        // in 800 starts at -100.
        move((p->width() - width()) / 2, p->height() - 300);
    }
}

bool EMRToast::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        centreInParent();
    }
    return QWidget::eventFilter(watched, event);
}
