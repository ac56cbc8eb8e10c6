/*
 * Stands in for a real whiteboard by writing selected calls as text lines into a list that the
 * test compares. Overrides with an empty body leave no trace, and most getters return fixed
 * values, so a test can't observe those settings through this class. Drawing permission is the
 * exception: it is both logged and remembered. The factory owns the list and keeps a pointer to
 * its newest board, through which a test raises events.
 */
#pragma once

#include "cloud/board/BoardController.h"
#include "cloud/board/BoardFactory.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

// A whiteboard that records what it is told and raises its events when the test says so.
class RecordingBoardController : public BoardController {
public:
    RecordingBoardController(QStringList* calls, const BoardAuth& auth, quint32 roomId,
                             const BoardInit& init);
    ~RecordingBoardController() override;

    void ready();

    void shutdown() override { *m_calls << "shutdown"; }
    // A bool is written as a number, so switching on gives "setSyncEnabled 1" and switching off
    // "setSyncEnabled 0".
    void setSyncEnabled(bool on) override { *m_calls << QStringLiteral("setSyncEnabled %1").arg(on); }
    void applySyncData(const QByteArray& data) override {
        *m_calls << "applySyncData " + QString::fromUtf8(data);
    }
    // Gives null once the canvas has been deleted elsewhere, as the QPointer follows the widget.
    QWidget* canvasView() override { return m_canvas; }
    void addFallbackHost(const QString& d, const QString& b, int p) override {
        *m_calls << QStringLiteral("addFallbackHost %1 %2 %3").arg(d, b).arg(p);
    }
    void setMembers(const BoardMembers&) override {}
    void setDrawingAllowed(bool a) override {
        m_drawing = a;
        *m_calls << QStringLiteral("setDrawingAllowed %1").arg(a);
    }
    bool isDrawingAllowed() const override { return m_drawing; }
    void setVideoControlsShown(bool) override {}
    void setHandwritingMode(bool) override {}
    void setToolCursorImage(int tool, const BoardCursorSpec& c) override {
        *m_calls
            << QStringLiteral("setToolCursorImage %1 %2 %3 %4").arg(tool).arg(c.kind, c.url).arg(c.offsetY);
    }
    void setSystemCursorShown(bool) override {}
    void setToolCaption(const QString&, const BoardCaptionStyle&, int) override {}
    void setOwnerNameShown(bool) override {}
    void setAspectRatio(const QString& r) override { *m_calls << "setAspectRatio " + r; }
    // Only the alpha is logged, here and in the two backdrop setters below: a fully transparent
    // colour gives 0 and an opaque one 255, whatever its hue.
    void setGlobalBackdrop(const QColor& c) override {
        *m_calls << QStringLiteral("setGlobalBackdrop %1").arg(c.alpha());
    }
    void setContainerBackdrop(const QColor& c) override {
        *m_calls << QStringLiteral("setContainerBackdrop %1").arg(c.alpha());
    }
    void setPageBackdrop(const QColor& c) override {
        *m_calls << QStringLiteral("setPageBackdrop %1").arg(c.alpha());
    }
    void chooseTool(int) override {}
    int currentTool() const override { return 1; }
    void setStrokeStyle(const BoardStrokeStyle&) override {}
    void setStrokeWidth(int) override {}
    void setStrokeInk(const QColor&) override {}
    void setTextPointSize(int) override {}
    void setTextInk(const QColor&) override {}
    void eraseContent(bool, bool) override {}
    void wipeBoard() override { *m_calls << "wipeBoard"; }
    void undoLastAction() override {}
    void redoLastAction() override {}
    void stepBackward() override {}
    void stepForward() override {}
    // Stays at 100 even after setZoomPercent(), which stores nothing.
    int zoomPercent() const override { return 100; }
    void setZoomPercent(int) override {}
    void insertImageFile(const QString&, int) override {}
    QString currentFileId() const override { return QString(); }
    BoardPageInfo pageInfo(const QString&) const override { return {}; }

private:
    // Borrowed, and still written to by the destructor.
    QStringList* m_calls;
    QPointer<QWidget> m_canvas;
    // Drawing counts as allowed until setDrawingAllowed(false) is called.
    bool m_drawing = true;
};

// Makes recording boards; the last one made is at hand.
class RecordingBoardFactory : public BoardFactory {
public:
    std::unique_ptr<BoardController> createBoard(const BoardAuth& auth, quint32 roomId,
                                                 const BoardInit& init) override;
    QStringList calls;
    // Not owned and not reset when the board is destroyed, so use it only while the owner of that
    // board keeps it alive.
    RecordingBoardController* last = nullptr;
};
