// The board's operations and the document that applies them, without a network: what an operation
// from the group may change, and what it may not.
#include "cloud/board/BoardDocument.h"
#include "cloud/board/BoardOperation.h"
#include "cloud/board/BoardPage.h"

#include <QGraphicsPixmapItem>
#include <QJsonDocument>
#include <QtTest>
#include <cmath>
#include <functional>

namespace {

// The two-argument arg fills %1 and %2 in one pass, leaving %3 for the page. Coordinates travel in
// half units, so the leading 20,20 is the point (10, 10), which the undo test below reads back.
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

// Gives false both when decoding refuses the data and when the document does not apply the
// operation, so a test that must tell the two apart calls decode itself. The reason text is
// dropped here.
bool apply(BoardDocument& doc, const QByteArray& data, const QString& author) {
    QString reason;
    const std::optional<BoardOperation> decoded = BoardOperation::decode(data, &reason);
    return decoded && doc.apply(*decoded, author);
}

// Compact text makes two document states comparable byte for byte, including the order in which
// the snapshot lists things.
QByteArray snapshotOf(const BoardDocument& doc) {
    return QJsonDocument(doc.snapshot()).toJson(QJsonDocument::Compact);
}

// Each arg call fills the lowest marker left, so the address, marked %6, is passed last although
// it stands second in the text. The rectangle is doubled into half units: (100, 50, 400, 300) is
// sent as 200,100,800,600.
QByteArray picture(const QString& id, const QRectF& rect) {
    return QStringLiteral(R"({"v":1,"id":"%1","op":"add","f":"default","p":0,"el":{"k":20,"u":"%6",)"
                          R"("pt":[%2,%3,%4,%5]}})")
        .arg(id)
        .arg(qRound(rect.left() * 2))
        .arg(qRound(rect.top() * 2))
        .arg(qRound(rect.width() * 2))
        .arg(qRound(rect.height() * 2))
        .arg(QStringLiteral("https://pictures.test/a.png"))
        .toUtf8();
}

// An operation adding a stroke through `points` at `width`.
QByteArray strokeThrough(const QString& id, const QList<QPointF>& points, int width) {
    // Builds the operation through the real types and encode(), so the bytes follow the wire
    // format without a second copy of it here. The page is not set and stays at the default of
    // BoardOperation.
    BoardElement e;
    e.kind = BoardElement::Stroke;
    e.colour = Qt::black;
    e.thickness = width;
    e.points = points;
    BoardOperation add;
    add.id = id;
    add.type = BoardOperation::Add;
    add.file = BoardDocument::kDefaultFile;
    add.element = e;
    return add.encode();
}

// A stroke of `points` points at `width` zigzagging over the page.
QByteArray longStroke(const QString& id, int points, int width) {
    QList<QPointF> path;
    for (int i = 0; i < points; ++i) {
        // The remainders keep each point on the page. Neighbouring points are about 65 units apart
        // (37 across, 53 down), with longer jumps where a coordinate wraps, as at i = 14, where
        // 742 becomes 22.
        path.append(QPointF((i * 37) % 1280, (i * 53) % 720));
    }
    return strokeThrough(id, path, width);
}

// `points` points back and forth across the whole page, a little lower each time.
QList<QPointF> acrossThePage(int points) {
    QList<QPointF> path;
    for (int i = 0; i < points; ++i) {
        // Each step is at least 1280 units long, so 400 points already make a path of more than
        // 510,000 units. The height goes 0, 97, 194 up to 679 and then wraps to 56.
        path.append(QPointF(i % 2 ? 1280 : 0, (i * 97) % 720));
    }
    return path;
}

// A line of handwriting from `from`: `points` points a few units apart, waving up and down.
QList<QPointF> handwriting(QPointF from, int points, qreal step) {
    QList<QPointF> path;
    for (int i = 0; i < points; ++i) {
        // Both the advance and the wave depend on i * step, so `step` sets the spacing of the
        // points and not the shape. With 600 points at step 2 the line is 599 * 1.2, about 719
        // units long, and swings 25 units to either side.
        path.append(from + QPointF(i * step * 0.6, 25 * std::sin(i * step / 20.0)));
    }
    return path;
}

// Operations built by a row of a table.
using Operations = std::function<QList<QByteArray>()>;
// What a document keeps of them, in the row's unit.
using Kept = std::function<qint64(BoardDocument&)>;

// Calls make with 0 to times - 1 in that order, so a row can derive distinct operation ids from
// the index.
QList<QByteArray> repeated(int times, const std::function<QByteArray(int)>& make) {
    QList<QByteArray> all;
    for (int i = 0; i < times; ++i) {
        all.append(make(i));
    }
    return all;
}

// A rectangle to the hundredth of a unit.
QRectF rounded(const QRectF& rect) {
    // Scaling a pixmap onto its rectangle leaves small floating-point differences, which would
    // make an exact comparison fail. The two corners are rounded, not the size, so both edges are
    // compared on the same grid.
    const auto hundredths = [](qreal v) { return qRound(v * 100) / 100.0; };
    return QRectF(QPointF(hundredths(rect.left()), hundredths(rect.top())),
                  QPointF(hundredths(rect.right()), hundredths(rect.bottom())));
}

// What the item of a picture element covers on its page.
QRectF coveredBy(const BoardPage* page, const QString& id) {
    // The cast is unchecked: the id must name a picture element whose item is on this page.
    // Mapping the pixmap's own rectangle to the scene takes in the item's position and scale, so
    // the result is what the user sees covered.
    const auto* item = static_cast<const QGraphicsPixmapItem*>(page->item(id));
    return item->mapRectToScene(QRectF(QPointF(), item->pixmap().size()));
}

// The pixels a page holds of the picture element `id` once a picture of `pixels` has loaded.
qint64 heldPicture(BoardDocument& doc, const QString& id, QSize pixels) {
    // Stands in for the download: it hands the page an image of the given size directly. The
    // negative results are error marks that no pixel count can equal, so they fail the checks in
    // costIsBounded for both columns.
    BoardPage* page = doc.pageOf(id);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    if (!page || !page->setPicture(id, image)) {
        return -1;
    }
    // Reads the rectangle the page holds now, not the one that was sent, since the two may differ
    // for a picture that was too large or off the page.
    const QRectF rect = page->element(id)->rect;
    if (!doc.pageRect().contains(rect) || rounded(coveredBy(page, id)) != rounded(rect)) {
        return -2; // out of the page, or not shown over its rectangle
    }
    const QSize held = page->renderItem(id)->picture.size();
    // Widened before multiplying, so the product is computed in 64 bits.
    return qint64(held.width()) * held.height();
}

} // namespace

// Lets the test table carry these std::function types as columns. The macro specialises a Qt
// template and therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Operations)
Q_DECLARE_METATYPE(Kept)

class TestBoardModel : public QObject {
    Q_OBJECT
private slots:
    // Most rows are a plausible operation with one thing wrong, so that a refusal points at that
    // one rule. When adding a row, keep the rest of its JSON valid, or it may be refused for
    // another reason and prove nothing.
    void refusesMalformedOperations_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("not JSON") << op("{\"v\":1,");
        QTest::newRow("array") << op("[1,2]");
        QTest::newRow("no version") << op(R"({"id":"a","op":"pg","f":"default","p":0})");
        QTest::newRow("other version") << op(R"({"v":2,"id":"a","op":"pg","f":"default","p":0})");
        QTest::newRow("unknown type") << op(R"({"v":1,"id":"a","op":"explode"})");
        QTest::newRow("no id") << op(R"({"v":1,"op":"pg","f":"default","p":0})");
        // The id is 201 characters long; the remaining fields are those of an ordinary file
        // switch.
        QTest::newRow("id too long") << op(
            QStringLiteral(R"({"v":1,"id":"%1","op":"sf","f":"x"})").arg(QString(201, 'a')));
        QTest::newRow("page negative") << op(R"({"v":1,"id":"a","op":"pg","f":"default","p":-1})");
        QTest::newRow("page fraction") << op(R"({"v":1,"id":"a","op":"pg","f":"default","p":0.5})");
        QTest::newRow("element kind unknown")
            << op(R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":3,"c":"black","pt":[0,0]}})");
        QTest::newRow("stroke without points")
            << op(R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":1,"c":"black","pt":[]}})");
        // Three numbers make one point and half of another, so the list cannot be read as pairs.
        QTest::newRow("odd point list")
            << op(R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":1,"c":"black","pt":[1,2,3]}})");
        QTest::newRow("coordinate far away") << op(
            R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":1,"c":"black","pt":[90000000,0]}})");
        QTest::newRow("thickness 0") << op(
            R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":1,"c":"black","w":0,"pt":[0,0]}})");
        QTest::newRow("bad colour") << op(
            R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":1,"c":"red!","pt":[0,0]}})");
        // Six numbers are three points, which this element kind does not accept.
        QTest::newRow("shape with three corners") << op(
            R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":6,"c":"black","pt":[0,0,4,4,4,4]}})");
        QTest::newRow("empty text") << op(
            R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":11,"c":"black","pt":[0,0],"tx":""}})");
        QTest::newRow("picture from a file") << op(
            QStringLiteral(
                R"({"v":1,"id":"a","op":"add","f":"default","p":0,"el":{"k":20,"u":"%1","pt":[0,0,100,100]}})")
                .arg(QStringLiteral("file:///etc/passwd"))
                .toUtf8());
        // The address is acceptable here; it is the width and height of 0 that must cause the
        // refusal.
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
        // The same points are taken at width 10, as costIsBounded shows, so it is the pen width
        // that tips this stroke over the limit.
        QTest::newRow("stroke of 1,500 points at width 100") << longStroke(QStringLiteral("a"), 1500, 100);
        // Few points, yet each step crosses the whole page at the widest pen.
        QTest::newRow("stroke of 400 points across the page at width 100")
            << strokeThrough(QStringLiteral("a"), acrossThePage(400), 100);
        QTest::newRow("background from ftp")
            << op(QStringLiteral(R"({"v":1,"id":"a","op":"bg","f":"default","p":0,"u":"%1"})")
                      .arg(QStringLiteral("ftp://x/a"))
                      .toUtf8());
    }
    // A refusal must also say why: an empty reason fails the row just as an accepted operation
    // does.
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
        // Three different numbers, so a codec that swapped two of the fields would be noticed.
        line.style = BoardStrokeStyle{2, 1, 3};
        // Half-unit values are the finest that travel exactly: 10.5 is sent as 21. A value such as
        // 10.3 would come back changed and fail the comparison of points.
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
        // A negative and a fractional step together check that neither the sign nor the half is
        // lost.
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
            // Compares encoded bytes, which needs no equality operator on the operation. A field
            // that encode() left out would be missing on both sides and go unnoticed, which is why
            // the points and style are read back separately below.
            QVERIFY2(decoded, qPrintable(reason));
            QCOMPARE(decoded->encode(), original.encode());
        }
        QString reason;
        // Both optionals can be dereferenced without a check because the loop has just decoded
        // this same operation and would have ended the test otherwise. The element is copied,
        // since the decoded operation is a temporary that is gone after this statement.
        const BoardElement back = *BoardOperation::decode(add.encode(), &reason)->element;
        QCOMPARE(back.points, line.points);
        QCOMPARE(back.style.endArrowType, 3);
        QCOMPARE(back.style.lineType, 2);
    }

    // Element ids come from the server-vouched author, so no one can take over another's element or
    // operation, and an operation applied twice changes nothing the second time.
    void applyingIsIdempotentAndScopedByAuthor() {
        BoardDocument doc;
        // The document stores the element as author, slash, operation id, here alice/s.1. Bob's
        // operation with the same id therefore makes a second element, while Alice's repeat is
        // refused.
        QVERIFY(apply(doc, stroke(QStringLiteral("s.1")), QStringLiteral("alice")));
        QVERIFY(!apply(doc, stroke(QStringLiteral("s.1")), QStringLiteral("alice")));
        QVERIFY(apply(doc, stroke(QStringLiteral("s.1")), QStringLiteral("bob")));
        QCOMPARE(doc.currentPage()->size(), 2);
        QVERIFY(doc.currentPage()->contains(QStringLiteral("alice/s.1")));
        QVERIFY(doc.currentPage()->contains(QStringLiteral("bob/s.1")));
        // Bob cannot undo Alice's stroke.
        QVERIFY(!apply(doc, op(R"({"v":1,"id":"u.1","op":"und","ref":"s.1"})"), QStringLiteral("mallory")));
        // The ref is looked up among the sender's own operations, so "s.1" from Alice means
        // alice/s.1 and leaves bob/s.1 alone. The refused u.1 above came from another author and
        // does not use up this id for her.
        QVERIFY(apply(doc, op(R"({"v":1,"id":"u.1","op":"und","ref":"s.1"})"), QStringLiteral("alice")));
        QVERIFY(!doc.currentPage()->contains(QStringLiteral("alice/s.1")));
        QVERIFY(doc.currentPage()->contains(QStringLiteral("bob/s.1")));
    }

    // The rows are sent as alice to a document whose only file is "default" with one page, holding
    // the stroke alice/s.1. Each operation is well formed, so that it is the document and not the
    // decoder that turns it down.
    void operationsOnMissingThingsChangeNothing_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("erase missing") << op(R"({"v":1,"id":"m.1","op":"del","ids":["nobody/x"]})");
        QTest::newRow("move missing")
            << op(R"({"v":1,"id":"m.2","op":"mov","ids":["nobody/x"],"dx":5,"dy":5})");
        // The element exists, but it is a stroke and has no text to edit.
        QTest::newRow("text of a stroke")
            << op(R"({"v":1,"id":"m.3","op":"txt","ids":["alice/s.1"],"tx":"t"})");
        QTest::newRow("add to missing page") << stroke(QStringLiteral("m.4"), 3);
        QTest::newRow("add to missing file") << stroke(QStringLiteral("m.5"), 0, QStringLiteral("nofile"));
        QTest::newRow("go to missing page") << op(R"({"v":1,"id":"m.6","op":"pg","f":"default","p":7})");
        QTest::newRow("switch to missing file") << op(R"({"v":1,"id":"m.7","op":"sf","f":"nofile"})");
        QTest::newRow("undo of unknown") << op(R"({"v":1,"id":"m.8","op":"und","ref":"zz.9"})");
        // s.1 is applied and has not been undone, so there is nothing to redo.
        QTest::newRow("redo of a done one") << op(R"({"v":1,"id":"m.9","op":"red","ref":"s.1"})");
        // p.1 is the turn to the already shown page that the test sends first; it changed nothing
        // and cannot be taken back.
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
        // Taken after both set-up operations, so any difference later comes from the row's
        // operation alone.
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
        // The state to return to: a.1 below b.1, before the clear.
        const QByteArray twoStrokes = snapshotOf(doc);
        QVERIFY(apply(doc, op(R"({"v":1,"id":"a.2","op":"clr","f":"default","p":0,"bg":false})"), alice));
        QCOMPARE(doc.currentPage()->size(), 0);
        QVERIFY(apply(doc, stroke(QStringLiteral("b.2")), bob)); // drawn on the cleared page
        QVERIFY(apply(doc, op(R"({"v":1,"id":"a.3","op":"und","ref":"a.2"})"), alice));
        // The undo brings back the two strokes the clear removed and keeps b.2, which was drawn
        // afterwards: 2 + 1 = 3.
        QCOMPARE(doc.currentPage()->size(), 3);
        QVERIFY(apply(doc, op(R"({"v":1,"id":"b.3","op":"del","ids":["bob/b.2"]})"), bob));
        // With b.2 erased, the page must match the earlier snapshot exactly. Restored strokes put
        // back in another order would give the right count and still fail here.
        QCOMPARE(snapshotOf(doc), twoStrokes); // same ids, same stacking order
        QVERIFY(apply(doc, op(R"({"v":1,"id":"a.4","op":"red","ref":"a.2"})"), alice));
        QCOMPARE(doc.currentPage()->size(), 0);

        QVERIFY(apply(doc, stroke(QStringLiteral("a.5")), alice));
        QVERIFY(
            apply(doc, op(R"({"v":1,"id":"a.6","op":"mov","ids":["alice/a.5"],"dx":10,"dy":-2.5})"), alice));
        // The step is in whole units, unlike point lists, which are in halves: (10, 10) moved by
        // (10, -2.5) gives (20, 7.5).
        QCOMPARE(doc.currentPage()->element(QStringLiteral("alice/a.5"))->points.first(), QPointF(20, 7.5));
        QVERIFY(apply(doc, op(R"({"v":1,"id":"a.7","op":"und","ref":"a.6"})"), alice));
        QCOMPARE(doc.currentPage()->element(QStringLiteral("alice/a.5"))->points.first(), QPointF(10, 10));
    }

    // What a hostile participant may send within the operation bounds is still bounded in what the
    // board keeps of it; the ordinary use of the same kind of operation is kept whole.
    void costIsBounded_data() {
        // Each row pairs an excessive use with a normal use of the same kind of operation, and one
        // function that measures both. Values are wrapped in Operations, Kept and qint64 because
        // QTest checks each value's type against its column, and a bare lambda or int would not
        // match.
        QTest::addColumn<Operations>("hostile");
        QTest::addColumn<Operations>("ordinary");
        QTest::addColumn<Kept>("kept");
        QTest::addColumn<qint64>("mostKept");
        QTest::addColumn<qint64>("ordinaryKept");
        const QRectF page(0, 0, 1280, 720);
        // The bound, 518,400 pixels, is that of the largest square that fits the page at one pixel
        // per unit. The normal picture loads as 800 x 600 but is kept at the 400 x 300 units it
        // covers.
        QTest::newRow("picture over 16,000 x 16,000 units")
            << Operations([] { return QList{picture(QStringLiteral("p.1"), QRectF(0, 0, 16000, 16000))}; })
            << Operations([] { return QList{picture(QStringLiteral("p.1"), QRectF(100, 50, 400, 300))}; })
            << Kept([](BoardDocument& doc) {
                   return heldPicture(doc, QStringLiteral("t/p.1"), {800, 600});
               })
            << qint64(720 * 720) << qint64(400 * 300);
        // The rectangle lies wholly below the page, from y 9000 to 9010, and must be brought onto
        // it, or heldPicture answers -2. The normal one ends exactly at the corner (1280, 720),
        // which still counts as inside and is kept whole.
        QTest::newRow("picture far off the page") << Operations([] {
            return QList{picture(QStringLiteral("p.1"), QRectF(-20000, 9000, 30000, 10))};
        }) << Operations([] {
            return QList{picture(QStringLiteral("p.1"), QRectF(880, 420, 400, 300))};
        }) << Kept([](BoardDocument& doc) {
            return heldPicture(doc, QStringLiteral("t/p.1"), {800, 600});
        }) << qint64(1280 * 1) << qint64(400 * 300);
        // Four pixels stretched over the page must stay four pixels, with the item scaling them
        // up. Enlarging the image itself would hold 1280 * 720 = 921,600.
        QTest::newRow("tiny picture over the whole page")
            << Operations([] { return QList{picture(QStringLiteral("p.1"), QRectF(0, 0, 1280, 720))}; })
            << Operations([] { return QList{picture(QStringLiteral("p.1"), QRectF(100, 100, 8, 8))}; })
            << Kept([](BoardDocument& doc) {
                   return heldPicture(doc, QStringLiteral("t/p.1"), {2, 2});
               })
            << qint64(2 * 2) << qint64(2 * 2);
        QTest::newRow("stroke of 1,500 points at width 100")
            << Operations([] { return QList{longStroke(QStringLiteral("s.1"), 1500, 100)}; })
            << Operations([] { return QList{longStroke(QStringLiteral("s.1"), 1500, 10)}; })
            << Kept([](BoardDocument& doc) { return doc.currentPage()->size(); }) << qint64(0) << qint64(1);
        // arg replaces every %1 at once, so the operation id and the file name get the same
        // number. The first list asks for 25,000 pages; the normal one ends at 901, the default
        // file's single page plus 3 * 300.
        QTest::newRow("50 files of 500 pages") << Operations([] {
            return repeated(50, [](int i) {
                return QStringLiteral(R"({"v":1,"id":"f.%1","op":"file","f":"f%1","n":500})").arg(i).toUtf8();
            });
        }) << Operations([] {
            return repeated(3, [](int i) {
                return QStringLiteral(R"({"v":1,"id":"f.%1","op":"file","f":"f%1","n":300})").arg(i).toUtf8();
            });
        }) << Kept([](BoardDocument& doc) { return doc.totalPages(); })
                                               << qint64(BoardDocument::kMaxTotalPages)
                                               << qint64(1 + 3 * 300);
        // A new file opens at page 0, so the turns go to 1, 0, 1 and so on, and each really
        // changes the page. Still no record may be kept, neither for the turns nor for adding the
        // file.
        QTest::newRow("30,000 page turns") << Operations([] {
            QList<QByteArray> all{op(R"({"v":1,"id":"f.0","op":"file","f":"f","n":2})")};
            all += repeated(30000, [](int i) {
                return QStringLiteral(R"({"v":1,"id":"g.%1","op":"pg","f":"f","p":%2})")
                    .arg(i)
                    .arg((i + 1) % 2)
                    .toUtf8();
            });
            return all;
        }) << Operations([] { return QList{stroke(QStringLiteral("s.1"))}; })
                                           << Kept([](BoardDocument& doc) { return doc.recordCount(); })
                                           << qint64(0) << qint64(1);
        // The moves alternate between -1 and +1, so each one changes the stroke while it never
        // drifts more than a unit. Without a limit there would be kMaxRecords + 501 records,
        // counting the stroke.
        QTest::newRow("more operations to take back than kept") << Operations([] {
            QList<QByteArray> all{stroke(QStringLiteral("s.1"))};
            all += repeated(BoardDocument::kMaxRecords + 500, [](int i) {
                return QStringLiteral(R"({"v":1,"id":"m.%1","op":"mov","ids":["t/s.1"],"dx":%2,"dy":0})")
                    .arg(i)
                    .arg(i % 2 ? 1 : -1)
                    .toUtf8();
            });
            return all;
        }) << Operations([] {
            return QList{stroke(QStringLiteral("s.1")),
                         op(R"({"v":1,"id":"m.1","op":"mov","ids":["t/s.1"],"dx":5,"dy":5})")};
        }) << Kept([](BoardDocument& doc) { return doc.recordCount(); })
                                                                << qint64(BoardDocument::kMaxRecords)
                                                                << qint64(2);
    }
    void costIsBounded() {
        QFETCH(Operations, hostile);
        QFETCH(Operations, ordinary);
        QFETCH(Kept, kept);
        QFETCH(qint64, mostKept);
        QFETCH(qint64, ordinaryKept);
        BoardDocument attacked;
        for (const QByteArray& data : hostile()) {
            // The result is ignored on purpose: refusing an operation and keeping less of it are
            // both acceptable here. Only what remains in the document counts.
            apply(attacked, data, QStringLiteral("t"));
        }
        const qint64 keptOfHostile = kept(attacked);
        // The lower bound catches the negative error marks of heldPicture, which would otherwise
        // pass as small amounts.
        QVERIFY2(keptOfHostile >= 0 && keptOfHostile <= mostKept,
                 qPrintable(QStringLiteral("kept %1, at most %2").arg(keptOfHostile).arg(mostKept)));
        BoardDocument used;
        for (const QByteArray& data : ordinary()) {
            // Normal operations must each be applied; the failure message is the JSON of the one
            // that was not.
            QVERIFY2(apply(used, data, QStringLiteral("t")), data.constData());
        }
        QCOMPARE(kept(used), ordinaryKept);
    }

    // No record for what changed nothing, yet an operation delivered twice still changes nothing
    // the second time, and operations kept can still be taken back.
    // A stroke costs what it inks: the length of its path and its points, times its pen width.
    // What a teacher or student draws is taken at every pen width the tools offer; a stroke that
    // inks the page over and over is not, however few its points. A stroke drawn here is thinned
    // (and at worst cut short) to the same bound before it is sent, and every board takes it.
    void strokesAreBoundedByTheirInk_data() {
        QTest::addColumn<QList<QPointF>>("path");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("taken");
        // Runs the same two paths at five pen widths. The underline has 400 points 3 units apart,
        // 1197 units in all, so it nearly spans the page without leaving it.
        for (const int width : {1, 10, 30, 60, 100}) {
            QTest::addRow("a line of handwriting at width %d", width)
                << handwriting(QPointF(40, 300), 600, 2) << width << true;
            QTest::addRow("underlined across the page at width %d", width)
                << handwriting(QPointF(0, 600), 400, 5) << width << true;
        }
        QTest::newRow("scribbled back and forth at width 100")
            << QList<QPointF>(handwriting(QPointF(200, 200), 120, 8) + handwriting(QPointF(200, 260), 120, 8))
            << 100 << true;
        // The path is at least 399 * 1280 = 510,720 units long, which the width of 100 multiplies
        // to over 51 million.
        QTest::newRow("400 points across the page at width 100") << acrossThePage(400) << 100 << false;
        // A thin pen does not make up for length: 3999 * 1280 * 2 is still more than 10 million.
        QTest::newRow("4,000 points across the page at width 2") << acrossThePage(4000) << 2 << false;
        // Each step is about 56,569 units, so even at width 1 the total passes 226 million. The
        // lambda is called on the spot to give the row its list.
        QTest::newRow("4,000 points from corner to corner at width 1") << [] {
            QList<QPointF> path;
            for (int i = 0; i < 4000; ++i) {
                path.append(i % 2 ? QPointF(20000, 20000) : QPointF(-20000, -20000));
            }
            return path;
        }() << 1 << false;
    }
    void strokesAreBoundedByTheirInk() {
        QFETCH(QList<QPointF>, path);
        QFETCH(int, width);
        QFETCH(bool, taken);
        QString reason;
        // First half: the path arrives from the group exactly as given, and decoding either takes
        // it whole or refuses it.
        const std::optional<BoardOperation> received =
            BoardOperation::decode(strokeThrough(QStringLiteral("s.1"), path, width), &reason);
        QCOMPARE(received.has_value(), taken);
        if (received) {
            QVERIFY(received->element->ink() <= BoardElement::kMaxStrokeInk);
        } else {
            // The exact text matters: it shows the stroke was refused for its ink and not for its
            // number of points or its coordinates.
            QCOMPARE(reason, QStringLiteral("stroke too long for its width"));
        }
        BoardElement drawn;
        drawn.kind = BoardElement::Stroke;
        drawn.colour = Qt::black;
        drawn.thickness = width;
        drawn.points = path;
        // Second half: the same path drawn on this board. Thinning has to bring it within the
        // bound in every row, including those refused above, while keeping at least two points and
        // the starting point.
        drawn.thinOut();
        QVERIFY(drawn.isAffordable());
        QVERIFY(drawn.points.size() >= 2);
        QVERIFY(QLineF(drawn.points.first(), path.first()).length() <= 0.5); // to the half unit it travels in
        BoardOperation add;
        add.id = QStringLiteral("s.2");
        add.type = BoardOperation::Add;
        add.file = BoardDocument::kDefaultFile;
        add.element = drawn;
        const std::optional<BoardOperation> sent = BoardOperation::decode(add.encode(), &reason);
        QVERIFY2(sent, qPrintable(reason));
        // Points travel in half units, so this holds only if thinning has already put them on that
        // grid. Otherwise the board that drew the stroke and those that receive it would show
        // different lines.
        QCOMPARE(sent->element->points, drawn.points);
        // Only a path that was within the bound has to keep its end; a longer one may lose its
        // tail.
        if (taken) {
            QVERIFY(QLineF(drawn.points.last(), path.last()).length() <= 0.5); // not cut short
        }
    }

    void operationsThatChangedNothingAreNotKept() {
        BoardDocument doc;
        const QString t = QStringLiteral("t");
        QVERIFY(apply(doc, stroke(QStringLiteral("s.1")), t));
        // Three operations without effect: erasing a missing element, turning to the page already
        // shown, and drawing on a missing page. The count stays at 1, for the stroke.
        QVERIFY(!apply(doc, op(R"({"v":1,"id":"e.1","op":"del","ids":["nobody/x"]})"), t));
        QVERIFY(!apply(doc, op(R"({"v":1,"id":"g.1","op":"pg","f":"default","p":0})"), t));
        QVERIFY(!apply(doc, stroke(QStringLiteral("s.2"), 4), t));
        QCOMPARE(doc.recordCount(), 1);
        QVERIFY(apply(doc, op(R"({"v":1,"id":"f.1","op":"file","f":"lesson","n":2})"), t));
        QVERIFY(apply(doc, op(R"({"v":1,"id":"g.2","op":"pg","f":"lesson","p":1})"), t));
        QVERIFY(apply(doc, op(R"({"v":1,"id":"g.3","op":"pg","f":"lesson","p":0})"), t));
        // Page 0 is shown by now, so turning to page 1 would have an effect. The refusal can only
        // come from the remembered id, which is kept although the turn has no record.
        QVERIFY(!apply(doc, op(R"({"v":1,"id":"g.2","op":"pg","f":"lesson","p":1})"), t)); // again
        QVERIFY(doc.hasApplied(t, QStringLiteral("g.2")));
        QCOMPARE(doc.pageInfo(QStringLiteral("lesson")).pageIndex, 0);
        QCOMPARE(doc.recordCount(), 1);
        QVERIFY(apply(doc, op(R"({"v":1,"id":"u.1","op":"und","ref":"s.1"})"), t));
        QVERIFY(apply(doc, op(R"({"v":1,"id":"r.1","op":"red","ref":"s.1"})"), t));
        // The stroke is back after the redo and could be undone again, so here too the repeat is
        // stopped by its id. Undo and redo add no records of their own, which the final count of 1
        // confirms.
        QVERIFY(!apply(doc, op(R"({"v":1,"id":"u.1","op":"und","ref":"s.1"})"), t)); // again
        // Looks the page up by file because the shown file is "lesson" by now, and currentPage()
        // would be the wrong one.
        QCOMPARE(doc.findPage(BoardDocument::kDefaultFile, 0)->size(), 1);
        QCOMPARE(doc.recordCount(), 1);
    }

    void pagesAndFiles() {
        BoardDocument doc;
        // Both spies must exist before the first operation, since the counts at the end include
        // its signals.
        QSignalSpy went(&doc, &BoardDocument::wentTo);
        QSignalSpy switched(&doc, &BoardDocument::fileSwitched);
        QCOMPARE(doc.pageInfo(BoardDocument::kDefaultFile).pageCount, 1);
        QVERIFY(apply(doc, op(R"({"v":1,"id":"f.1","op":"file","f":"lesson","n":12})"), QStringLiteral("t")));
        QCOMPARE(doc.currentFileId(), QStringLiteral("lesson"));
        QCOMPARE(doc.pageInfo(QStringLiteral("lesson")).pageIndex, 0);
        QCOMPARE(doc.pageInfo(QStringLiteral("lesson")).pageCount, 12);
        // Page indexes start at 0, so 11 is the last of the 12 pages.
        QVERIFY(apply(doc, op(R"({"v":1,"id":"f.2","op":"pg","f":"lesson","p":11})"), QStringLiteral("t")));
        QVERIFY(apply(doc, op(R"({"v":1,"id":"f.3","op":"sf","f":"default"})"), QStringLiteral("t")));
        QVERIFY(apply(doc, op(R"({"v":1,"id":"f.4","op":"sf","f":"lesson"})"), QStringLiteral("t")));
        QCOMPARE(doc.pageInfo(QStringLiteral("lesson")).pageIndex, 11); // a file keeps its page
        // f.1, f.3 and f.4 change the file, adding a file being a switch to it. The page turn f.2
        // stays within the file and raises only wentTo, which makes 4 there.
        QCOMPARE(switched.size(), 3);
        QCOMPARE(went.size(), 4);
        QCOMPARE(went.last().value(1).toString(), QStringLiteral("lesson"));
        // An unknown file is reported with a page count of 0, not as an error.
        QCOMPARE(doc.pageInfo(QStringLiteral("unknown")).pageCount, 0);
    }
};

// Supplies main() and creates the application object before the tests run, which the pixmaps used
// above need. The .moc file is included below because a class with Q_OBJECT is declared in this
// .cpp.
QTEST_MAIN(TestBoardModel)
#include "tst_board_model.moc"
