/*
 * Moves the main tile out of the stage onto the host window and back. Entering changes the host
 * window at once but moves the tile only after kDelayMs; leaving does everything in one go and
 * lets the stage lay its tiles out again. m_generation ties the delayed step to the entry that
 * started it, and an event filter on the host keeps the tile as large as the window.
 */
#include "stage/JK_StageFullView.h"

#include "stage/JK_StageState.h"
#include "stage/JK_StudentCameraView.h"
#include "stage/JK_TRTCView.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>

JK_StageFullView::JK_StageFullView(JK_TRTCView& stage, JK_StageState& state)
    : m_stage(stage), m_state(state) {
}

JK_StageFullView::~JK_StageFullView() {
    if (m_host) {
        m_host->removeEventFilter(this);
    }
}

void JK_StageFullView::fullClick() {
    if (m_state.isScreen) {
        leave();
    } else {
        enter();
    }
}

void JK_StageFullView::enter() {
    m_state.isScreen = true;
    const int generation = ++m_generation;
    QWidget* host = m_state.backWindow ? m_state.backWindow.data() : m_stage.window();
    m_host = host;
    m_windowChanged = false;
    // A host 720 high loses its frame and fills the available screen area; one 900 high stays as
    // it is and is only covered by the tile.
    if (host->isWindow() && host->height() == kBaseContentHeight) {
        // Saved to be given back when the full view ends.
        m_savedGeometry = host->geometry();
        m_savedFlags = host->windowFlags();
        m_savedState = host->windowState();
        m_windowChanged = true;
        const QRect screen = host->screen() ? host->screen()->availableGeometry() : host->geometry();
        host->setWindowFlags(m_savedFlags | Qt::FramelessWindowHint);
        host->setGeometry(screen);
        // setWindowFlags hides a visible window, so it has to be shown again.
        host->show();
    }
    QPointer<JK_StudentCameraView> tile(m_state.StudentCameraArray.value(0));
    QTimer::singleShot(kDelayMs, &m_stage, [this, tile, generation] { showOverHost(tile, generation); });
}

void JK_StageFullView::showOverHost(JK_StudentCameraView* tile, int generation) {
    // Left (or entered again) meanwhile: this step is stale.
    if (generation != m_generation || !m_state.isScreen || !tile || !m_host) {
        return;
    }
    m_tile = tile;
    tile->setParent(m_host);
    tile->setGeometry(m_host->rect());
    tile->raise();
    tile->show();
    m_host->installEventFilter(this);
}

void JK_StageFullView::leave() {
    m_state.isScreen = false;
    // Makes a showOverHost that is still waiting stale, even if the full view is entered again
    // within the delay.
    ++m_generation;
    if (m_host) {
        m_host->removeEventFilter(this);
    }
    if (m_tile) {
        m_tile->setParent(&m_stage);
        m_tile->show();
        m_tile->raise();
    }
    m_tile = nullptr;
    if (m_windowChanged && m_host) {
        m_host->setWindowFlags(m_savedFlags);
        m_host->setGeometry(m_savedGeometry);
        m_host->setWindowState(m_savedState);
        m_host->show();
    }
    m_windowChanged = false;
    m_stage.updateUI();
}

void JK_StageFullView::reclaimTile() {
    if (m_tile && m_tile->parent() != &m_stage) {
        m_tile->setParent(&m_stage);
    }
    m_tile = nullptr;
}

bool JK_StageFullView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_host && event->type() == QEvent::Resize && m_tile) {
        m_tile->setGeometry(m_host->rect());
    }
    return false;
}
