// The board's operations and the document that applies them, without a network: what an operation
// from the group may change, and what it may not.
#include "cloud/board/BoardDocument.h"
#include "cloud/board/BoardOperation.h"
#include "cloud/board/BoardPage.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

QByteArray stroke(const QString& id, int page = 0, const QString& file = BoardDocument::kDefaultFile) {
    return QStringLiteral(R"({"v":1,"id":"%1","op":"add","f":"%2","p":%3,)"
                          R"("el":{"k":1,"c":"red","w":20,"pt":[20,20,10,10,10,-4]}})")
        .arg(id, file)
        .arg(page)
        .toUtf8();
}

QByteArray op(const QString& json) {
    return json.toUtf8();
}

bool apply(BoardDocument& doc, const QByteArray& data, const QString& author) {
    QString reason;
    const std::optional<BoardOperation> decoded = BoardOperation::decode(data, &reason);
    return decoded && doc.apply(*decoded, author);
}

QByteArray snapshotOf(const BoardDocument& doc) {
    return QJsonDocument(doc.snapshot()).toJson(QJsonDocument::Compact);
}

} // namespace

class TestBoardModel : public QObject {
    Q_OBJECT
private slots:
    void refusesMalformedOperations_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("not JSON") << op("{\"v\":1,");
        QTest::newRow("array") << op("[1,2]");
        QTest::newRow("no version") << op(R"({"id":"a","op":"pg","f":"default","p":0})");
        QTest::newRow("other version") << op(R"({"v":2,"id":"a","op":"pg","f":"default","p":0})");
        QTest::newRow("unknown type") << op(R"({"v":1,"id":"a","op":"explode"})");
        QTest::newRow("no id") << op(R"({"v":1,"op":"pg","f":"default","p":0})");
        QTest::newRow("id too long") << op(
            QStringLiteral(R"({"v":1,"id":"%1","op":"sf","f":"x"})").arg(QString(201, 'a')));
        QTest::newRow("page negative") << op(R"({"v":1,"id":"a","op":"pg","f":"default","p":-1})");
        QTest::newRow("page fraction") << op(R"({"v":1,"id":"a","op":"pg","f":"default","p":0.5})");
        QTest::newRow("element kind unknown")
            << op(R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":3,"c":"black","pt":[0,0]}})");
        QTest::newRow("stroke without points")
            << op(R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":1,"c":"black","pt":[]}})");
        QTest::newRow("odd point list")
            << op(R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":1,"c":"black","pt":[1,2,3]}})");
        QTest::newRow("coordinate far away") << op(
            R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":1,"c":"black","pt":[90000000,0]}})");
        QTest::newRow("thickness 0") << op(
            R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":1,"c":"black","w":0,"pt":[0,0]}})");
        QTest::newRow("bad colour") << op(
            R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":1,"c":"red!","pt":[0,0]}})");
        QTest::newRow("shape with three corners") << op(
            R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":6,"c":"black","pt":[0,0,4,4,4,4]}})");
        QTest::newRow("empty text") << op(
            R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":11,"c":"black","pt":[0,0],"tx":""}})");
        QTest::newRow("picture from a file") << op(
            QStringLiteral(
                R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":20,"u":"%1","pt":[0,0,100,100]}})")
                .arg(QStringLiteral("file:///etc/passwd"))
                .toUtf8());
        QTest::newRow("picture without size") << op(
            QStringLiteral(
                R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":20,"u":"%1","pt":[0,0,0,0]}})")
                .arg(QStringLiteral("https://x.test/a.png"))
                .toUtf8());
        QTest::newRow("erase without ids") << op(R"({"v":1,"id":"a","op":"del","ids":[]})");
        QTest::newRow("erase ids not text") << op(R"({"v":1,"id":"a","op":"del","ids":[1]})");
        QTest::newRow("move without step") << op(R"({"v":1,"id":"a","op":"mov","ids":["x"]})");
        QTest::newRow("text edit of two") << op(R"({"v":1,"id":"a","op":"txt","ids":["x","y"],"tx":"t"})");
        QTest::newRow("file of no pages") << op(R"({"v":1,"id":"a","op":"file","f":"f","n":0})");
        QTest::newRow("file of too many pages") << op(R"({"v":1,"id":"a","op":"file","f":"f","n":501})");
        QTest::newRow("background from ftp")
            << op(QStringLiteral(R"({"v":1,"id":"a","op":"bg","f":"default","p":0,"u":"%1"})")
                      .arg(QStringLiteral("ftp://x/a"))
                      .toUtf8());
    }
    void refusesMalformedOperations() {
        QFETCH(QByteArray, data);
        QString reason;
        QVERIFY(!BoardOperation::decode(data, &reason));
        QVERIFY(!reason.isEmpty());
    }

    void encodesEveryTypeSoItDecodesTheSame() {
        BoardElement line;
        line.kind = BoardElement::Line;
        line.colour = QColor(QStringLiteral("#FD2C0A"));
        line.thickness = 7;
        line.style = BoardStrokeStyle{2, 1, 3};
        line.points = {QPointF(10.5, 20), QPointF(300, 40.5)};
        QList<BoardOperation> ops;
        BoardOperation add;
        add.id = QStringLiteral("t.1");
        add.type = BoardOperation::Add;
        add.file = QStringLiteral("f");
        add.page = 2;
        add.element = line;
        ops << add;
        BoardOperation move;
        move.id = QStringLiteral("t.2");
        move.type = BoardOperation::Move;
        move.ids = {QStringLiteral("a/b")};
        move.delta = QPointF(-3.5, 4);
        ops << move;
        BoardOperation clear;
        clear.id = QStringLiteral("t.3");
        clear.type = BoardOperation::Clear;
        clear.file = QStringLiteral("f");
        clear.page = 1;
        clear.includeBackground = true;
        ops << clear;
        for (const BoardOperation& original : ops) {
            QString reason;
            const std::optional<BoardOperation> decoded = BoardOperation::decode(original.encode(), &reason);
            QVERIFY2(decoded, qPrintable(reason));
            QCOMPARE(decoded->encode(), original.encode());
        }
        QString reason;
        const BoardElement back = *BoardOperation::decode(add.encode(), &reason)->element;
        QCOMPARE(back.points, line.points);
        QCOMPARE(back.style.endArrowType, 3);
        QCOMPARE(back.style.lineType, 2);
    }

    // Element ids come from the server-vouched author, so no one can take over another's element or
    // operation, and an operation applied twice changes nothing the second time.
    void applyingIsIdempotentAndScopedByAuthor() {
        BoardDocument doc;
        QVERIFY(apply(doc, stroke(QStringLiteral("s.1")), QStringLiteral("alice")));
        QVERIFY(!apply(doc, stroke(QStringLiteral("s.1")), QStringLiteral("alice")));
        QVERIFY(apply(doc, stroke(QStringLiteral("s.1")), QStringLiteral("bob")));
        QCOMPARE(doc.currentPage()->size(), 2);
        QVERIFY(doc.currentPage()->contains(QStringLiteral("alice/s.1")));
        QVERIFY(doc.currentPage()->contains(QStringLiteral("bob/s.1")));
        // Bob cannot undo Alice's stroke.
        QVERIFY(!apply(doc, op(R"({"v":1,"id":"u.1","op":"und","ref":"s.1"})"), QStringLiteral("mallory")));
        QVERIFY(apply(doc, op(R"({"v":1,"id":"u.1","op":"und","ref":"s.1"})"), QStringLiteral("alice")));
        QVERIFY(!doc.currentPage()->contains(QStringLiteral("alice/s.1")));
        QVERIFY(doc.currentPage()->contains(QStringLiteral("bob/s.1")));
    }

    void operationsOnMissingThingsChangeNothing_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("erase missing") << op(R"({"v":1,"id":"m.1","op":"del","ids":["nobody/x"]})");
        QTest::newRow("move missing")
            << op(R"({"v":1,"id":"m.2","op":"mov","ids":["nobody/x"],"dx":5,"dy":5})");
        QTest::newRow("text of a stroke")
            << op(R"({"v":1,"id":"m.3","op":"txt","ids":["alice/s.1"],"tx":"t"})");
        QTest::newRow("add to missing page") << stroke(QStringLiteral("m.4"), 3);
        QTest::newRow("add to missing file") << stroke(QStringLiteral("m.5"), 0, QStringLiteral("nofile"));
        QTest::newRow("go to missing page") << op(R"({"v":1,"id":"m.6","op":"pg","f":"default","p":7})");
        QTest::newRow("switch to missing file") << op(R"({"v":1,"id":"m.7","op":"sf","f":"nofile"})");
        QTest::newRow("undo of unknown") << op(R"({"v":1,"id":"m.8","op":"und","ref":"zz.9"})");
        QTest::newRow("redo of a done one") << op(R"({"v":1,"id":"m.9","op":"red","ref":"s.1"})");
        QTest::newRow("undo of a page turn") << op(R"({"v":1,"id":"m.10","op":"und","ref":"p.1"})");
        QTest::newRow("clear of missing page")
            << op(R"({"v":1,"id":"m.11","op":"clr","f":"default","p":4,"bg":true})");
    }
    void operationsOnMissingThingsChangeNothing() {
        QFETCH(QByteArray, data);
        BoardDocument doc;
        QVERIFY(apply(doc, stroke(QStringLiteral("s.1")), QStringLiteral("alice")));
        QVERIFY(
            !apply(doc, op(R"({"v":1,"id":"p.1","op":"pg","f":"default","p":0})"), QStringLiteral("alice")));
        const QByteArray before = snapshotOf(doc);
        QVERIFY(!apply(doc, data, QStringLiteral("alice")));
        QCOMPARE(snapshotOf(doc), before);
    }

    // Undo and redo take back exactly what the operation did then, also when others changed the
    // page in between.
    void undoAndRedoRestoreWhatTheOperationDid() {
        BoardDocument doc;
        const QString alice = QStringLiteral("alice");
        const QString bob = QStringLiteral("bob");
        QVERIFY(apply(doc, stroke(QStringLiteral("a.1")), alice));
        QVERIFY(apply(doc, stroke(QStringLiteral("b.1")), bob));
        const QByteArray twoStrokes = snapshotOf(doc);
        QVERIFY(apply(doc, op(R"({"v":1,"id":"a.2","op":"clr","f":"default","p":0,"bg":false})"), alice));
        QCOMPARE(doc.currentPage()->size(), 0);
        QVERIFY(apply(doc, stroke(QStringLiteral("b.2")), bob)); // drawn on the cleared page
        QVERIFY(apply(doc, op(R"({"v":1,"id":"a.3","op":"und","ref":"a.2"})"), alice));
        QCOMPARE(doc.currentPage()->size(), 3);
        QVERIFY(apply(doc, op(R"({"v":1,"id":"b.3","op":"del","ids":["bob/b.2"]})"), bob));
        QCOMPARE(snapshotOf(doc), twoStrokes); // same ids, same stacking order
        QVERIFY(apply(doc, op(R"({"v":1,"id":"a.4","op":"red","ref":"a.2"})"), alice));
        QCOMPARE(doc.currentPage()->size(), 0);

        QVERIFY(apply(doc, stroke(QStringLiteral("a.5")), alice));
        QVERIFY(
            apply(doc, op(R"({"v":1,"id":"a.6","op":"mov","ids":["alice/a.5"],"dx":10,"dy":-2.5})"), alice));
        QCOMPARE(doc.currentPage()->element(QStringLiteral("alice/a.5"))->points.first(), QPointF(20, 7.5));
        QVERIFY(apply(doc, op(R"({"v":1,"id":"a.7","op":"und","ref":"a.6"})"), alice));
        QCOMPARE(doc.currentPage()->element(QStringLiteral("alice/a.5"))->points.first(), QPointF(10, 10));
    }

    void pagesAndFiles() {
        BoardDocument doc;
        QSignalSpy went(&doc, &BoardDocument::wentTo);
        QSignalSpy switched(&doc, &BoardDocument::fileSwitched);
        QCOMPARE(doc.pageInfo(BoardDocument::kDefaultFile).pageCount, 1);
        QVERIFY(apply(doc, op(R"({"v":1,"id":"f.1","op":"file","f":"lesson","n":12})"), QStringLiteral("t")));
        QCOMPARE(doc.currentFileId(), QStringLiteral("lesson"));
        QCOMPARE(doc.pageInfo(QStringLiteral("lesson")).pageIndex, 0);
        QCOMPARE(doc.pageInfo(QStringLiteral("lesson")).pageCount, 12);
        QVERIFY(apply(doc, op(R"({"v":1,"id":"f.2","op":"pg","f":"lesson","p":11})"), QStringLiteral("t")));
        QVERIFY(apply(doc, op(R"({"v":1,"id":"f.3","op":"sf","f":"default"})"), QStringLiteral("t")));
        QVERIFY(apply(doc, op(R"({"v":1,"id":"f.4","op":"sf","f":"lesson"})"), QStringLiteral("t")));
        QCOMPARE(doc.pageInfo(QStringLiteral("lesson")).pageIndex, 11); // a file keeps its page
        QCOMPARE(switched.size(), 3);
        QCOMPARE(went.size(), 4);
        QCOMPARE(went.last().value(1).toString(), QStringLiteral("lesson"));
        QCOMPARE(doc.pageInfo(QStringLiteral("unknown")).pageCount, 0);
    }
};

QTEST_MAIN(TestBoardModel)
#include "tst_board_model.moc"
