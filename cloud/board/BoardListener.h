#pragma once

#include <QByteArray>
#include <QString>

// Receives the whiteboard component's events, on the GUI thread. Every event has an empty default.
class BoardListener {
public:
    // The render view exists and the component takes calls.
    virtual void onBoardReady() {}
    virtual void onBoardError(int code, const QString& message) {}
    // An operation this board sent to the other participants, as it travels.
    virtual void onBoardSyncData(const QByteArray& data) {}
    // The group's history has been replayed: the board shows what the others see.
    virtual void onBoardHistorySynced() {}
    virtual void onBoardWentTo(const QString& boardId, const QString& fileId) {}
    virtual void onBoardFileSwitched(const QString& fileId) {}
    virtual void onBoardBackgroundSet(const QString& boardId) {}
    virtual void onBoardImageAdded(const QString& elementId) {}
    // The board no longer needs the local file given to insertImageFile: its picture was uploaded,
    // or refused, or its upload failed. The caller may remove the file.
    virtual void onBoardImageFileReleased(const QString& localPath) {}

protected:
    ~BoardListener() = default;
};
