#pragma once

#include "cloud/board/BoardTypes.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

class BoardListener;
class QWidget;

// The interactive whiteboard of a class room (or of the share overlay's room): pages of strokes,
// shapes, text and pictures in a render view, kept equal among all participants of the room.
// Created by a BoardFactory; everything runs on the GUI thread; events go to the listeners.
// After shutdown() every call does nothing and no event comes any more.
class BoardController {
public:
    virtual ~BoardController() = default;

    // Lifetime and events.
    virtual void shutdown() = 0;
    void addBoardListener(BoardListener* listener);
    void removeBoardListener(BoardListener* listener);
    bool hasBoardListener(BoardListener* listener) const;
    virtual void setSyncEnabled(bool enabled) = 0;
    // Data of another instance's sync-data event; data this instance produced is ignored (its
    // operations reach the others through the room's group).
    virtual void applySyncData(const QByteArray& data) = 0;
    virtual QWidget* canvasView() = 0;
    // Pictures of `domain` that fail to load are tried at `backup`, highest priority first.
    virtual void addFallbackHost(const QString& domain, const QString& backup, int priority) = 0;
    // Who takes part in the room now (creation gives the first members); only their operations
    // change the board, each within its part.
    virtual void setMembers(const BoardMembers& members) = 0;

    // Permissions, view, cursors.
    virtual void setDrawingAllowed(bool allowed) = 0;
    virtual bool isDrawingAllowed() const = 0;
    virtual void setVideoControlsShown(bool shown) = 0;
    virtual void setHandwritingMode(bool on) = 0;
    virtual void setToolCursorImage(int tool, const BoardCursorSpec& cursor) = 0;
    virtual void setSystemCursorShown(bool shown) = 0;
    virtual void setToolCaption(const QString& text, const BoardCaptionStyle& style, int tool) = 0;
    virtual void setOwnerNameShown(bool shown) = 0;
    virtual void setAspectRatio(const QString& ratio) = 0;
    virtual void setGlobalBackdrop(const QColor& colour) = 0;
    virtual void setContainerBackdrop(const QColor& colour) = 0;
    virtual void setPageBackdrop(const QColor& colour) = 0;

    // Tools and styles.
    virtual void chooseTool(int code) = 0;
    virtual int currentTool() const = 0;
    virtual void setStrokeStyle(const BoardStrokeStyle& style) = 0;
    virtual void setStrokeWidth(int thickness) = 0;
    virtual void setStrokeInk(const QColor& colour) = 0;
    virtual void setTextPointSize(int size) = 0; // point size x 20
    virtual void setTextInk(const QColor& colour) = 0;

    // Content.
    virtual void eraseContent(bool includeBackground, bool selectionOnly) = 0;
    virtual void wipeBoard() = 0;
    virtual void undoLastAction() = 0;
    virtual void redoLastAction() = 0;
    virtual void stepBackward() = 0;
    virtual void stepForward() = 0;
    virtual int zoomPercent() const = 0;
    virtual void setZoomPercent(int percent) = 0;
    // Element kind 1: a picture file; it is uploaded so that every participant sees it.
    virtual void insertImageFile(const QString& localPath, int kind) = 0;

    // Files and pages.
    virtual QString currentFileId() const = 0;
    virtual BoardPageInfo pageInfo(const QString& fileId) const = 0;

protected:
    // Delivery to the listeners, in registration order; a listener removed meanwhile is skipped.
    template <typename Call> void notify(Call call) {
        const QList<BoardListener*> listeners = m_listeners;
        for (BoardListener* listener : listeners) {
            if (m_listeners.contains(listener)) {
                call(listener);
            }
        }
    }

private:
    QList<BoardListener*> m_listeners;
};
