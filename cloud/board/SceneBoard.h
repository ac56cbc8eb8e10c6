#pragma once

#include "cloud/board/BoardAuthority.h"
#include "cloud/board/BoardCanvasView.h"
#include "cloud/board/BoardController.h"
#include "cloud/board/BoardOperation.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUndoStack>
#include <memory>

class BoardDocument;
class BoardPage;
class BoardPictureLoader;
class BoardPictureUploader;
class BoardSync;
class ImClient;
class QGraphicsItem;

// The whiteboard on a QGraphicsScene per page, kept equal among the participants of a room through
// the room's board group ("board_<room id>") of the messaging layer: every change is an operation
// (BoardOperation) sent to the group and applied by every participant, this one included, when the
// group delivers it, so all apply the same operations in the same order. A board joining late
// replays the group's history first and then reports "history synchronised". Zoom, selection,
// tool and styles are the participant's own and are not shared.
class SceneBoard : public QObject, public BoardController {
    Q_OBJECT
public:
    static constexpr int kMaxOperationBytes = 11000;

    SceneBoard(ImClient* client, std::shared_ptr<BoardPictureUploader> uploader, const BoardAuth& auth,
               quint32 roomId, const BoardInit& init, QObject* parent = nullptr);
    ~SceneBoard() override;

    static QString groupFor(quint32 roomId);

    void shutdown() override;
    void setSyncEnabled(bool enabled) override;
    void applySyncData(const QByteArray& data) override;
    QWidget* canvasView() override;
    void addFallbackHost(const QString& domain, const QString& backup, int priority) override;
    void setMembers(const BoardMembers& members) override;

    void setDrawingAllowed(bool allowed) override;
    bool isDrawingAllowed() const override;
    void setVideoControlsShown(bool shown) override { m_videoControls = shown; }
    void setHandwritingMode(bool on) override;
    void setToolCursorImage(int tool, const BoardCursorSpec& cursor) override;
    void setSystemCursorShown(bool shown) override;
    void setToolCaption(const QString& text, const BoardCaptionStyle& style, int tool) override;
    void setOwnerNameShown(bool shown) override { m_ownerName = shown; }
    void setAspectRatio(const QString& ratio) override;
    void setGlobalBackdrop(const QColor& colour) override;
    void setContainerBackdrop(const QColor& colour) override;
    void setPageBackdrop(const QColor& colour) override;

    void chooseTool(int code) override;
    int currentTool() const override;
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
    int zoomPercent() const override;
    void setZoomPercent(int percent) override;
    void insertImageFile(const QString& localPath, int kind) override;

    QString currentFileId() const override;
    BoardPageInfo pageInfo(const QString& fileId) const override;

    // Beyond what the class board calls: pages for the participant who leads the class.
    void addFile(const QString& fileId, int pages);
    void gotoPage(const QString& fileId, int page);
    void setPageBackground(const QString& url);

    // State, for the tests.
    BoardDocument* document() const { return m_document; }
    QJsonObject snapshot() const;
    bool isHistorySynced() const { return m_historySynced; }
    bool videoControlsShown() const { return m_videoControls; }
    bool ownerNameShown() const { return m_ownerName; }

private:
    bool live() const { return !m_shut && m_view; }
    // Whether this participant may make a change now: the board is live, drawing is allowed and
    // the participant's part in the room allows the change (or changes of the kind, on the file on
    // show).
    bool mayChange(const BoardOperation& op);
    bool mayChange(BoardOperation::Type type);
    // Gives the operation its id and sends it; answers the id.
    QString submit(BoardOperation op);
    void perform(BoardOperation op, QGraphicsItem* preview = nullptr);
    void receive(const QByteArray& data, const QString& author, bool own);
    void showPage(BoardPage* page);
    void loadBackground(BoardPage* page);
    void loadPicture(const QString& elementId, const QString& url);
    void report(int code, const QString& message);
    void onElementDrawn(BoardElement element, QGraphicsItem* preview);
    void placePicture(const QString& url, QSize size);

    QPointer<ImClient> m_client;
    std::shared_ptr<BoardPictureUploader> m_uploader;
    BoardAuth m_auth;
    BoardAuthority m_authority;
    quint32 m_roomId;
    BoardDocument* m_document;
    QPointer<BoardCanvasView> m_view; // its host may delete it first
    BoardSync* m_sync;
    BoardPictureLoader* m_pictures;
    QUndoStack m_undo;
    QString m_tag; // this instance's prefix of operation ids
    quint64 m_sequence = 0;
    bool m_shut = false;
    bool m_syncEnabled = true;
    bool m_historySynced = false;
    bool m_videoControls = true;
    bool m_ownerName = true;
    QList<QByteArray> m_outbox;                // operations made before the group was joined
    QHash<QString, QGraphicsItem*> m_previews; // by operation id
    QGraphicsItem* m_nextPreview = nullptr;
};
