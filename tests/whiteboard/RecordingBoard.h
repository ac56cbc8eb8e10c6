#pragma once

#include "cloud/board/BoardController.h"
#include "cloud/board/BoardFactory.h"
#include "cloud/board/BoardListener.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

class RecordingBoardFactory;

// A whiteboard component that records every call as a line of text ("chooseTool 12",
// "setZoomPercent 150") and keeps the state the board view reads back: the scale (within 100 to
// 600, as the real board takes it), the tool, files and pages. Tests raise its events by hand.
class RecordingBoard : public BoardController {
public:
    RecordingBoard(RecordingBoardFactory* factory, const BoardAuth& auth, quint32 roomId,
                   const BoardInit& init);
    ~RecordingBoard() override;

    BoardAuth auth;
    quint32 roomId;
    BoardInit init;
    QStringList calls;
    int zoom = 100;
    int tool = BoardTool::Pen;
    bool drawingAllowed = true;
    QString currentFile = QStringLiteral("default");
    QHash<QString, BoardPageInfo> pages{{QStringLiteral("default"), BoardPageInfo{0, 1}}};
    // The members given last (at creation those of `init`); kept, not recorded as a call.
    BoardMembers members;

    // The calls recorded since the last take, and forgets them.
    QStringList take();

    // Events, to every listener.
    void ready();
    void error(int code, const QString& message);
    void syncData(const QByteArray& data);
    void historySynced();
    void wentTo(const QString& boardId, const QString& fileId);
    void fileSwitched(const QString& fileId);
    void backgroundSet();
    void imageAdded(const QString& elementId);
    void imageFileReleased(const QString& path);

    void shutdown() override;
    void setSyncEnabled(bool enabled) override;
    void applySyncData(const QByteArray& data) override;
    QWidget* canvasView() override;
    void addFallbackHost(const QString& domain, const QString& backup, int priority) override;
    void setMembers(const BoardMembers& given) override { members = given; }
    void setDrawingAllowed(bool allowed) override;
    bool isDrawingAllowed() const override { return drawingAllowed; }
    void setVideoControlsShown(bool shown) override;
    void setHandwritingMode(bool on) override;
    void setToolCursorImage(int tool, const BoardCursorSpec& cursor) override;
    void setSystemCursorShown(bool shown) override;
    void setToolCaption(const QString& text, const BoardCaptionStyle& style, int tool) override;
    void setOwnerNameShown(bool shown) override;
    void setAspectRatio(const QString& ratio) override;
    void setGlobalBackdrop(const QColor& colour) override;
    void setContainerBackdrop(const QColor& colour) override;
    void setPageBackdrop(const QColor& colour) override;
    void chooseTool(int code) override;
    int currentTool() const override { return tool; }
    void setStrokeStyle(const BoardStrokeStyle& style) override;
    void setStrokeWidth(int thickness) override;
    void setStrokeInk(const QColor& colour) override;
    void setTextPointSize(int size) override;
    void setTextInk(const QColor& colour) override;
    void eraseContent(bool includeBackground, bool selectionOnly) override;
    void wipeBoard() override;
    void undoLastAction() override;
    void redoLastAction() override;
    void stepBackward() override;
    void stepForward() override;
    int zoomPercent() const override { return zoom; }
    void setZoomPercent(int percent) override;
    void insertImageFile(const QString& localPath, int kind) override;
    QString currentFileId() const override { return currentFile; }
    BoardPageInfo pageInfo(const QString& fileId) const override { return pages.value(fileId); }

private:
    friend class RecordingBoardFactory;
    RecordingBoardFactory* m_factory;
    QPointer<QWidget> m_canvas;
};

// Makes RecordingBoards and remembers them while they live.
class RecordingBoardFactory : public BoardFactory {
public:
    ~RecordingBoardFactory() override;
    std::unique_ptr<BoardController> createBoard(const BoardAuth& auth, quint32 roomId,
                                                 const BoardInit& init) override;
    int created = 0;
    QList<RecordingBoard*> alive;
    QList<QStringList> retired; // the calls each destroyed board had recorded last
    RecordingBoard* last() const { return alive.isEmpty() ? nullptr : alive.last(); }
};
