#pragma once

#include "cloud/board/BoardListener.h"
#include "support/LocalHttpServer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QStringList>

class SceneBoard;
class QWidget;

// Everything a board tells its listeners.
class BoardRecorder : public BoardListener {
public:
    void onBoardReady() override { ++ready; }
    void onBoardError(int code, const QString& message) override { errors.append({code, message}); }
    void onBoardSyncData(const QByteArray& data) override { syncData.append(data); }
    void onBoardHistorySynced() override { ++historySynced; }
    void onBoardWentTo(const QString& boardId, const QString& fileId) override {
        wentTo.append({boardId, fileId});
    }
    void onBoardFileSwitched(const QString& fileId) override { fileSwitched.append(fileId); }
    void onBoardBackgroundSet(const QString& boardId) override { backgrounds.append(boardId); }
    void onBoardImageAdded(const QString& elementId) override { imagesAdded.append(elementId); }

    int ready = 0;
    int historySynced = 0;
    QList<QPair<int, QString>> errors;
    QList<QByteArray> syncData;
    QList<QPair<QString, QString>> wentTo;
    QStringList fileSwitched;
    QStringList backgrounds;
    QStringList imagesAdded;
};

// Input as the student gives it: pointer gestures and keys on the board's render view, which the
// tests size to 1280 x 720 so that view and page coordinates are the same at zoom 100.
class BoardInput {
public:
    static void prepare(SceneBoard& board);
    static void activate(SceneBoard& board);
    static void drag(SceneBoard& board, const QList<QPoint>& path);
    static void click(SceneBoard& board, QPoint at);
    static void type(SceneBoard& board, const QString& text);
    static QWidget* viewport(SceneBoard& board);
};

// The board's content as compact JSON text, for comparing boards.
QByteArray boardText(const SceneBoard& board);
// Number of elements on the shown page.
int shownElements(const SceneBoard& board);

// An object store on a local test server: keeps what is PUT under its path and serves it back as a
// picture; anything else is not found.
LocalHttpServer::Response storeObject(const LocalHttpServer::Request& request,
                                      QHash<QByteArray, QByteArray>& objects);
