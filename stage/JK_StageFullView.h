#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class JK_StudentCameraView;
class JK_TRTCView;
struct JK_StageState;

// The main tile shown over the whole content of the class window, and back. The host is the
// stage's backWindow, else the stage's own window. A class window at its base size (content 720
// high) fills the screen without a frame while the full view lasts and gets its frame, flags and
// geometry back when it ends.
class JK_StageFullView : public QObject {
    Q_OBJECT
public:
    JK_StageFullView(JK_TRTCView& stage, JK_StageState& state);
    ~JK_StageFullView() override;

    // Enters or leaves the full view.
    void fullClick();
    // The tile shown over the window, or nullptr.
    JK_StudentCameraView* tile() const { return m_tile; }
    QWidget* host() const { return m_host; }
    // Gives a tile that is over the window back to the stage (when the stage goes).
    void reclaimTile();

    static constexpr int kDelayMs = 200;
    static constexpr int kBaseContentHeight = 720;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enter();
    void leave();
    void showOverHost(JK_StudentCameraView* tile, int generation);

    JK_TRTCView& m_stage;
    JK_StageState& m_state;
    QPointer<JK_StudentCameraView> m_tile;
    QPointer<QWidget> m_host;
    int m_generation = 0;
    bool m_windowChanged = false;
    QRect m_savedGeometry;
    Qt::WindowFlags m_savedFlags;
    Qt::WindowStates m_savedState;
};
