/*
 * Works a board through synthetic Qt input, reads its content back, and plays an in-memory picture
 * store. prepare comes first because it sizes and shows the view; click and type then activate the
 * view again on each call, while drag relies on it being ready. Mouse events go to the viewport
 * and key events to the view itself, and storeObject keeps its state in the caller's map.
 */
#include "BoardTestSupport.h"

#include "cloud/board/BoardDocument.h"
#include "cloud/board/BoardPage.h"
#include "cloud/board/SceneBoard.h"

#include <QCoreApplication>
#include <QGraphicsView>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QTest>

QWidget* BoardInput::viewport(SceneBoard& board) {
    return static_cast<QGraphicsView*>(board.canvasView())->viewport();
}

void BoardInput::prepare(SceneBoard& board) {
    QWidget* view = board.canvasView();
    view->resize(1280, 720);
    view->show();
    view->activateWindow();
    view->setFocus();
    // QVERIFY returns only from this helper: a failure is recorded, but the calling test runs on.
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QVERIFY(QTest::qWaitForWindowActive(view));
}

// The path must hold at least one point, since first() needs one; a single point gives a press and
// a release on the same spot.
void BoardInput::drag(SceneBoard& board, const QList<QPoint>& path) {
    QWidget* target = viewport(board);
    QTest::mousePress(target, Qt::LeftButton, {}, path.first());
    for (const QPoint& p : path.mid(1)) {
        QTest::mouseMove(target, p);
    }
    QTest::mouseRelease(target, Qt::LeftButton, {}, path.last());
}

void BoardInput::activate(SceneBoard& board) {
    QWidget* view = board.canvasView();
    view->activateWindow();
    view->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(view));
}

void BoardInput::click(SceneBoard& board, QPoint at) {
    activate(board);
    QTest::mouseClick(viewport(board), Qt::LeftButton, {}, at);
}

void BoardInput::type(SceneBoard& board, const QString& text) {
    activate(board);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Return goes between lines, so "a\nb" types a, Return, b.
        if (i > 0) {
            QTest::keyClick(board.canvasView(), Qt::Key_Return);
        }
        for (const QChar c : lines[i]) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(board.canvasView(), c.toLatin1());
            } else { // what an input method hands over
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QCoreApplication::sendEvent(board.canvasView(), &press);
            }
        }
    }
}

QByteArray boardText(const SceneBoard& board) {
    return QJsonDocument(board.snapshot()).toJson(QJsonDocument::Compact);
}

int shownElements(const SceneBoard& board) {
    return board.document()->currentPage()->size();
}

LocalHttpServer::Response storeObject(const LocalHttpServer::Request& request,
                                      QHash<QByteArray, QByteArray>& objects) {
    // A second PUT to the same path replaces the first body.
    if (request.method == "PUT") {
        objects.insert(request.path, request.body);
        return LocalHttpServer::json("{}");
    }
    if (request.method == "GET" && objects.contains(request.path)) {
        LocalHttpServer::Response picture;
        picture.contentType = "image/png";
        picture.body = objects.value(request.path);
        return picture;
    }
    return LocalHttpServer::json("{}", 404);
}
