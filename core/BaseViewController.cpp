/*
 * Builds a page's view lazily and keeps its empty-state panel centred in whichever widget hosts
 * it. view() creates the root and then runs viewDidLoad(), which makes the panel; setEmptyText()
 * and setSView() go through view() first, so the panel exists before they touch it. An event
 * filter on the current host recentres the panel at each resize.
 */
#include "core/BaseViewController.h"

#include "core/NSColor.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

BaseViewController::BaseViewController(QObject* parent) : QObject(parent) {
}

BaseViewController::~BaseViewController() {
    if (m_view) {
        m_view->removeEventFilter(this); // no filtering by a controller half destroyed
        // A view that has a parent belongs to that parent; only a parentless one is deleted here.
        if (!m_view->parent()) {
            delete m_view.data();
        }
    }
}

QWidget* BaseViewController::view() {
    if (!m_view) {
        // Stored before viewDidLoad(), so a view() call made while loading returns this widget
        // instead of building another. The QPointer turns null if the view is destroyed elsewhere,
        // and the next call then builds a new one.
        m_view = makeView();
        viewDidLoad();
    }
    return m_view;
}

QWidget* BaseViewController::makeView() {
    return new QWidget;
}

void BaseViewController::viewDidLoad() {
    QWidget* root = m_view;
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, Qt::white);
    root->setPalette(palette);

    m_emptyView = new QWidget(root);
    m_emptyView->setObjectName(QStringLiteral("emptyView"));
    m_emptyView->hide();
    m_emptyView->resize(kEmptyWidth, kEmptyHeight);

    m_imageView = new QLabel(m_emptyView);
    m_imageView->setObjectName(QStringLiteral("emptyImage"));
    m_imageView->setGeometry(0, 0, kEmptyWidth, 291);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_imageView->setPixmap(QPixmap(QStringLiteral(":/images/empty.png"))
                               .scaled(kEmptyWidth, 291, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    m_textBtn = new QPushButton(m_emptyView);
    m_textBtn->setObjectName(QStringLiteral("emptyText"));
    m_textBtn->setFlat(true);
    m_textBtn->setGeometry(0, kEmptyHeight - 20, kEmptyWidth, 20);
    m_textBtn->setStyleSheet(QStringLiteral("QPushButton#emptyText { border: none; background: transparent; "
                                            "font-size: 16px; color: %1; }")
                                 .arg(NSColor::colorWithHexString(QStringLiteral("#999999")).name()));
    root->installEventFilter(this);
    centreEmptyView();
}

void BaseViewController::setEmptyText(const QString& text) {
    view();
    m_emptyText = text;
    centreEmptyView();
    m_emptyView->show();
    m_emptyView->raise();
    m_textBtn->setText(text);
    m_textBtn->setAccessibleName(text);
}

void BaseViewController::setSView(QWidget* host) {
    view();
    if (!host) {
        return;
    }
    // Only the current host is watched, so the filter leaves the old one before the panel moves.
    if (QWidget* old = m_emptyView->parentWidget()) {
        old->removeEventFilter(this);
    }
    // Read before setParent(), which hides the widget. isHidden() is the panel's own state;
    // isVisible() would also be false when merely the page is not on screen.
    const bool visible = !m_emptyView->isHidden();
    m_emptyView->setParent(host);
    m_emptyView->setVisible(visible);
    host->installEventFilter(this);
    centreEmptyView();
}

void BaseViewController::centreEmptyView() {
    if (QWidget* host = m_emptyView ? m_emptyView->parentWidget() : nullptr) {
        // An 800 × 600 host puts the panel at (266, 120). A host smaller than the panel gives
        // negative offsets, so it is cut equally on both sides.
        m_emptyView->setGeometry((host->width() - kEmptyWidth) / 2, (host->height() - kEmptyHeight) / 2,
                                 kEmptyWidth, kEmptyHeight);
    }
}

bool BaseViewController::eventFilter(QObject* watched, QEvent* event) {
    // The type first: while the view is being destroyed its children (the panel) are already gone.
    if (event->type() == QEvent::Resize && m_emptyView && watched == m_emptyView->parentWidget()) {
        centreEmptyView();
    }
    return QObject::eventFilter(watched, event);
}
