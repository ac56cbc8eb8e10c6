/*
 * Shows one picture from an address across a dark window, with a close button on top. Setting an
 * address empties the view, raises a generation number and queues the load; the answer counts only
 * if the number is still the same when it arrives. The event filter notes that the window was
 * shown, and the closed signal uses that note to report the end of a showing through
 * openNewWindow.
 */
#include "chat/JK_CheckBigImageWindowController.h"

#include "chat/JK_FitImageView.h"
#include "core/BaseWindow.h"
#include "core/NSColor.h"
#include "core/WidgetFactory.h"
#include "core/WindowKeys.h"
#include "platform/ImageLoader.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

JK_CheckBigImageWindowController::JK_CheckBigImageWindowController(QObject* parent)
    : BaseWindowController(parent) {
}

void JK_CheckBigImageWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("查看图片"));
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, NSColor::colorWithHexString(QStringLiteral("#2D2D2D")));
    w->setPalette(palette);
    m_imageView = new JK_FitImageView(w);
    m_imageView->setAccessibleName(QStringLiteral("图片"));
    // The picture fills the window; presses go through it to the window itself.
    m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_closeBtn = WidgetFactory::imageButton(w, QStringLiteral("关闭白色"), QStringLiteral("关闭"));
    connect(m_closeBtn, &QPushButton::clicked, this, &JK_CheckBigImageWindowController::backClick);
    // Escape closes the viewer while it has the key.
    WindowKeys::setCancelButton(w, m_closeBtn);
    connect(static_cast<BaseWindow*>(w), &BaseWindow::closed, this,
            &JK_CheckBigImageWindowController::windowClosed);
    w->installEventFilter(this);
    layoutWindow();
}

JK_FitImageView* JK_CheckBigImageWindowController::imageView() {
    window();
    return m_imageView;
}

QPushButton* JK_CheckBigImageWindowController::closeBtn() {
    window();
    return m_closeBtn;
}

void JK_CheckBigImageWindowController::setImageUrl(const QString& url) {
    m_imageUrl = url;
    ++m_generation;
    // The address may be set before the window is loaded, when there is no view to empty.
    if (m_imageView) {
        m_imageView->setPixmap(QPixmap());
    }
    QPointer<JK_CheckBigImageWindowController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->loadImage();
        }
    });
}

void JK_CheckBigImageWindowController::loadImage() {
    // Loads the window if needed, so that m_imageView exists when the picture arrives.
    window();
    // Read when the load starts. Two addresses set in one turn give number 2 to both queued loads,
    // and both ask for the second address; an answer still under way from number 1 is dropped.
    const quint64 generation = m_generation;
    QPointer<JK_CheckBigImageWindowController> self(this);
    // Decoded to fit the screen, the most the viewer's window can show of it.
    const ImageLoader::Box screenBox = [self]() -> QSize {
        const QScreen* screen = self ? self->window()->screen() : QGuiApplication::primaryScreen();
        // The size is in device pixels: a 1440 × 900 screen at ratio 2 gives 2880 × 1800. Without
        // a screen it is empty.
        return screen ? (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize() : QSize();
    };
    ImageLoader::shared()->loadImage(m_imageUrl, this, screenBox, Qt::KeepAspectRatio,
                                     [self, generation](const QPixmap& picture) {
                                         // A later address replaces this one; a picture that does
                                         // not load leaves the view empty.
                                         if (self && self->m_generation == generation) {
                                             self->m_imageView->setPixmap(picture);
                                         }
                                     });
}

void JK_CheckBigImageWindowController::backClick() {
    // Only closes; the report follows from the window's closed signal, so it does not depend on
    // this button.
    close();
}

void JK_CheckBigImageWindowController::windowClosed() {
    // A window closed without having been shown reports nothing.
    if (!m_shown) {
        return;
    }
    // Cleared before the callback, so a close that happens inside it is not reported again.
    m_shown = false;
    if (openNewWindow) {
        openNewWindow(false);
    }
}

bool JK_CheckBigImageWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (isWindowLoaded() && watched == window()) {
        if (event->type() == QEvent::Resize) {
            layoutWindow();
        } else if (event->type() == QEvent::Show) {
            m_shown = true;
        }
    }
    return BaseWindowController::eventFilter(watched, event);
}

void JK_CheckBigImageWindowController::layoutWindow() {
    QWidget* w = window();
    m_imageView->setGeometry(0, 0, w->width(), w->height());
    // In a window 800 wide the button starts at x 760, which leaves 12 pixels to its right. The
    // picture covers the same place, hence the raise.
    m_closeBtn->setGeometry(w->width() - 12 - 28, 12, 28, 28);
    m_closeBtn->raise();
}
