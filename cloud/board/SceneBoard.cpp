/*
 * Turns local drawing, host calls and group messages into board operations and routes them between
 * the canvas view, the document and the sync channel. A local edit passes through perform, the
 * undo stack and submit, which encodes it; the document changes when the bytes come back through
 * receive, which checks the author's rights again. The document's signals then drive the view, the
 * picture loads and the listeners. live() gates edits and incoming data, so both stop after
 * shutdown or once the view is gone.
 */
#include "cloud/board/SceneBoard.h"

#include "cloud/board/BoardCanvasView.h"
#include "cloud/board/BoardDocument.h"
#include "cloud/board/BoardListener.h"
#include "cloud/board/BoardPage.h"
#include "cloud/board/BoardPictureLoader.h"
#include "cloud/board/BoardPictureUploader.h"
#include "cloud/board/BoardSync.h"
#include "cloud/board/BoardUndoCommand.h"
#include "cloud/im/ImClient.h"

#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTimer>

Q_LOGGING_CATEGORY(lcBoard, "dolmesk.board")

namespace {
// Draws eight characters from an alphabet of 36, about 2.8 million million possible tags, so two
// boards of the same user are very unlikely to share one. bounded(36) answers 0 to 35, so the
// array's closing zero is not picked.
QString randomTag() {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString tag;
    for (int i = 0; i < 8; ++i) {
        tag.append(QLatin1Char(kDigits[QRandomGenerator::global()->bounded(36)]));
    }
    return tag;
}
} // namespace

QString SceneBoard::groupFor(quint32 roomId) {
    return QStringLiteral("board_") + QString::number(roomId);
}

SceneBoard::SceneBoard(ImClient* client, std::shared_ptr<BoardPictureUploader> uploader,
                       const BoardAuth& auth, quint32 roomId, const BoardInit& init, QObject* parent)
    : QObject(parent), m_client(client), m_uploader(std::move(uploader)), m_auth(auth),
      m_authority(auth.userId), m_roomId(roomId), m_document(new BoardDocument(this)),
      m_view(new BoardCanvasView), m_sync(new BoardSync(client, groupFor(roomId), auth, this)),
      m_pictures(new BoardPictureLoader(this)), m_tag(randomTag()) {
    // The members are in place before the deferred start below, so the first operation the group
    // delivers is already judged by them.
    m_authority.setMembers(init.members);
    m_view->setStrokeWidth(init.brushThickness);
    m_view->setWheelZoomEnabled(init.scaleToolEnabled);
    if (!init.ratio.isEmpty()) {
        setAspectRatio(init.ratio);
    }
    // Needed even after setAspectRatio, which shows the page only when it accepts the ratio; an
    // empty or refused one leaves the document's own page rectangle.
    m_view->showPage(m_document->currentPage(), m_document->pageRect());

    connect(m_view, &BoardCanvasView::elementDrawn, this, &SceneBoard::onElementDrawn);
    // Erase and Move name their elements by id alone; no file or page is filled in.
    connect(m_view, &BoardCanvasView::eraseRequested, this, [this](const QStringList& ids) {
        BoardOperation op;
        op.type = BoardOperation::Erase;
        op.ids = ids;
        perform(op);
    });
    connect(m_view, &BoardCanvasView::moveRequested, this, [this](const QStringList& ids, QPointF delta) {
        BoardOperation op;
        op.type = BoardOperation::Move;
        op.ids = ids;
        op.delta = delta;
        perform(op);
    });
    connect(m_document, &BoardDocument::pageShown, this, &SceneBoard::showPage);
    connect(m_document, &BoardDocument::wentTo, this, [this](const QString& boardId, const QString& fileId) {
        notify([&](BoardListener* l) { l->onBoardWentTo(boardId, fileId); });
    });
    connect(m_document, &BoardDocument::fileSwitched, this, [this](const QString& fileId) {
        notify([&](BoardListener* l) { l->onBoardFileSwitched(fileId); });
    });
    connect(m_document, &BoardDocument::backgroundSet, this, &SceneBoard::loadBackground);
    connect(m_document, &BoardDocument::pictureNeeded, this, &SceneBoard::loadPicture);
    connect(m_document, &BoardDocument::elementAdded, this,
            [this](const QString& elementId, const QString& author, const QString& opId) {
                const BoardPage* page = m_document->pageOf(elementId);
                const BoardElement* e = page ? page->element(elementId) : nullptr;
                // The tag test matters besides the author test: the same user on a second device
                // has another tag, so only the board that inserted the picture tells its
                // listeners.
                if (e && e->kind == BoardElement::Picture && author == m_auth.userId &&
                    opId.startsWith(m_tag)) {
                    notify([&](BoardListener* l) { l->onBoardImageAdded(elementId); });
                }
            });

    connect(m_sync, &BoardSync::joined, this, [this] {
        // The queue is swapped for an empty list before the loop, so sending cannot disturb the
        // list being walked and a later join does not send the same data twice. It goes out in the
        // order it was made, ahead of whatever a listener does in onBoardReady.
        for (const QByteArray& data : std::exchange(m_outbox, {})) {
            m_sync->send(data);
        }
        notify([](BoardListener* l) { l->onBoardReady(); });
    });
    connect(m_sync, &BoardSync::historySynced, this, [this] {
        m_historySynced = true;
        notify([](BoardListener* l) { l->onBoardHistorySynced(); });
    });
    connect(m_sync, &BoardSync::received, this, &SceneBoard::receive);
    connect(m_sync, &BoardSync::failed, this, &SceneBoard::report);

    QString problem;
    if (!client) {
        problem = QStringLiteral("no messaging client");
    } else if (roomId == 0 || auth.userId.isEmpty()) {
        problem = QStringLiteral("a room id and a user id are needed");
    }
    // Starting waits for the event loop, so the creator can add its listeners after the
    // constructor returns and still hear a creation error. With this as context the call is
    // dropped if the board is destroyed first.
    QTimer::singleShot(0, this, [this, problem] {
        if (!problem.isEmpty()) {
            report(BoardError::CreateFailed, problem);
        } else if (live()) {
            m_sync->start();
        }
    });
}

// Previews are freed in the body, while the document still exists: as a child object it is deleted
// afterwards, and a QGraphicsScene deletes the items it holds. The view was made without a parent,
// so it is deleted here unless its host has already done so, which leaves the pointer null.
SceneBoard::~SceneBoard() {
    m_sync->stop();
    for (QGraphicsItem* preview : std::as_const(m_previews)) {
        delete preview;
    }
    delete m_view.data();
}

void SceneBoard::shutdown() {
    if (m_shut) {
        return;
    }
    // Set before the sync is stopped, so that a signal arriving from then on finds live() false.
    // The view is not deleted and goes on showing the last state.
    m_shut = true;
    m_sync->stop();
    if (m_view) {
        m_view->setDrawingAllowed(false);
    }
}

// The log gets every error, the listeners only those raised while the board is live; a failed
// upload that ends after shutdown is just logged.
void SceneBoard::report(int code, const QString& message) {
    qCWarning(lcBoard) << "board error" << code << message;
    if (live()) {
        notify([&](BoardListener* l) { l->onBoardError(code, message); });
    }
}

void SceneBoard::setSyncEnabled(bool enabled) {
    if (live()) {
        m_syncEnabled = enabled;
    }
}

// The id is the tag, a dot and a counter that starts at 1, such as "k3x9a0qz.1". An id already in
// the operation is overwritten, so one sent again through the undo stack counts as new.
QString SceneBoard::submit(BoardOperation op) {
    op.id = m_tag + QLatin1Char('.') + QString::number(++m_sequence);
    if (op.element) {
        op.element->thinOut();
    }
    QByteArray data = op.encode();
    // Ends when the data fits, 11000 bytes included, or when no more than two points are left, so
    // halvePoints has to shorten the list at each round. The operation is encoded again each time
    // because only the encoded size counts.
    while (data.size() > kMaxOperationBytes && op.element && op.element->points.size() > 2) {
        op.element->halvePoints();
        data = op.encode();
    }
    // Reached when the weight lies elsewhere than in the points. The preview is deleted because no
    // delivery will come to replace it.
    if (data.size() > kMaxOperationBytes) {
        delete m_nextPreview;
        m_nextPreview = nullptr;
        report(BoardError::SendFailed, QStringLiteral("operation too large"));
        return op.id;
    }
    // From here the preview is found by operation id, so receive can remove exactly this one when
    // the operation comes back.
    if (m_nextPreview) {
        m_previews.insert(op.id, std::exchange(m_nextPreview, nullptr));
    }
    notify([&](BoardListener* l) { l->onBoardSyncData(data); });
    // Without sync the operation goes straight into receive, as if the group had delivered it, so
    // rights and document are handled the same way. With sync on it is sent, or queued until the
    // joined handler empties the queue.
    if (!m_syncEnabled) {
        receive(data, m_auth.userId, true); // a board of its own
    } else if (m_sync->isJoined()) {
        m_sync->send(data);
    } else {
        m_outbox.append(data);
    }
    return op.id;
}

// The live test comes first because the view is dereferenced right after it.
bool SceneBoard::mayChange(const BoardOperation& op) {
    if (!live()) {
        return false;
    }
    if (!m_view->isDrawingAllowed()) {
        qCDebug(lcBoard) << "drawing is not allowed: no operation of type" << op.type << "sent";
        return false;
    }
    return m_authority.allows(op, m_auth.userId, m_document->currentFileId());
}

// Asks about a kind of change before the operation itself is filled in; the probe carries just the
// type and the file on show.
bool SceneBoard::mayChange(BoardOperation::Type type) {
    BoardOperation probe;
    probe.type = type;
    probe.file = m_document->currentFileId();
    return mayChange(probe);
}

// Takes over the preview and deletes it if the change is refused. QUndoStack::push runs the
// command's redo at once, which leads into submit, so m_nextPreview has to be set before the push.
// The command's callback may capture this because the stack is a member and dies with the board.
void SceneBoard::perform(BoardOperation op, QGraphicsItem* preview) {
    if (!mayChange(op.type)) {
        delete preview;
        return;
    }
    m_nextPreview = preview;
    m_undo.push(
        new BoardUndoCommand(std::move(op), [this](BoardOperation next) { return submit(std::move(next)); }));
}

void SceneBoard::receive(const QByteArray& data, const QString& author, bool own) {
    // With sync off, operations of other participants are dropped here and the board follows its
    // own user alone.
    if (!live() || (!m_syncEnabled && author != m_auth.userId)) {
        return;
    }
    QString reason;
    const std::optional<BoardOperation> op = BoardOperation::decode(data, &reason);
    if (!op) {
        qCWarning(lcBoard) << "ignored an operation from" << author << ":" << reason;
        return;
    }
    // Done before the rights are checked, so a refused operation does not leave its preview on the
    // page. An id without a preview gives null, which delete accepts.
    if (own) {
        delete m_previews.take(op->id);
    }
    // Judged by the author's rights on arrival, not on sending: members may have changed in
    // between.
    if (!m_authority.allows(*op, author, m_document->currentFileId())) {
        return; // changes nothing and is not kept
    }
    m_document->apply(*op, author);
}

void SceneBoard::applySyncData(const QByteArray& data) {
    if (!live()) {
        return;
    }
    QString reason;
    const std::optional<BoardOperation> op = BoardOperation::decode(data, &reason);
    if (!op) {
        qCWarning(lcBoard) << "ignored sync data:" << reason;
        return;
    }
    // submit hands its data to the listeners as well as to the group, so it can come back by this
    // way. Without this test the board would apply its own change twice.
    if (op->id.startsWith(m_tag + QLatin1Char('.'))) {
        return; // our own: it reaches the others through the group
    }
    m_document->apply(*op, QString());
}

// Null once the host has deleted the view.
QWidget* SceneBoard::canvasView() {
    return m_view;
}

void SceneBoard::addFallbackHost(const QString& domain, const QString& backup, int priority) {
    if (live()) {
        m_pictures->addFallbackHost(domain, backup, priority);
    }
}

void SceneBoard::setMembers(const BoardMembers& members) {
    if (live()) {
        m_authority.setMembers(members);
    }
}

void SceneBoard::setDrawingAllowed(bool allowed) {
    if (live()) {
        m_view->setDrawingAllowed(allowed);
    }
}

bool SceneBoard::isDrawingAllowed() const {
    return live() && m_view->isDrawingAllowed();
}

void SceneBoard::setHandwritingMode(bool on) {
    if (live()) {
        m_view->setHandwriting(on);
    }
}

void SceneBoard::setToolCursorImage(int tool, const BoardCursorSpec& cursor) {
    if (!live() || cursor.kind != QLatin1String("url")) {
        return;
    }
    // The picture may arrive after the board is gone, hence the guarded pointer in the callback
    // instead of this.
    const QPointer<SceneBoard> self(this);
    m_pictures->load(cursor.url, [self, tool, cursor](const QImage& image, const QString& error) {
        if (!self || !self->live()) {
            return;
        }
        if (image.isNull()) {
            qCWarning(lcBoard) << "cursor picture of tool" << tool << "not loaded:" << error;
            return;
        }
        // The picture is fitted into 24 by 24 with its proportions kept, so 48 by 24 pixels become
        // 24 by 12. The hot spot is then held inside the result: a vertical offset of 20 becomes
        // 11 there.
        const QPixmap pixmap =
            QPixmap::fromImage(image.scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        self->m_view->setToolCursor(tool, QCursor(pixmap, qBound(0, cursor.offsetX, pixmap.width() - 1),
                                                  qBound(0, cursor.offsetY, pixmap.height() - 1)));
    });
}

void SceneBoard::setSystemCursorShown(bool shown) {
    if (live()) {
        m_view->setSystemCursorShown(shown);
    }
}

void SceneBoard::setToolCaption(const QString& text, const BoardCaptionStyle& style, int tool) {
    if (live()) {
        // Longer captions are cut to their first 100 UTF-16 units.
        m_view->setCaption(text.left(100), style, tool);
    }
}

// Takes "width:height" in positive whole numbers, from 1:4 to 4:1 inclusive; "5:1" is refused and
// the page keeps its shape. value() answers an empty string for a missing part, which then fails
// to convert.
void SceneBoard::setAspectRatio(const QString& ratio) {
    const QStringList parts = ratio.split(QLatin1Char(':'));
    bool okW = false;
    bool okH = false;
    const int w = parts.value(0).toInt(&okW);
    const int h = parts.value(1).toInt(&okH);
    if (!live() || parts.size() != 2 || !okW || !okH || w <= 0 || h <= 0 || w > 4 * h || h > 4 * w) {
        qCWarning(lcBoard) << "ignored the page ratio" << ratio;
        return;
    }
    // The width stays 1280 and only the height follows the ratio: "16:9" gives 720, "4:3" gives
    // 960. The page is shown again so that the view takes up the new rectangle.
    m_document->setPageRect(QRectF(0, 0, 1280, 1280.0 * h / w));
    m_view->showPage(m_document->currentPage(), m_document->pageRect());
}

void SceneBoard::setGlobalBackdrop(const QColor& colour) {
    if (live()) {
        m_view->setGlobalBackdrop(colour);
    }
}

void SceneBoard::setContainerBackdrop(const QColor& colour) {
    if (live()) {
        m_view->setContainerBackdrop(colour);
    }
}

void SceneBoard::setPageBackdrop(const QColor& colour) {
    if (live()) {
        m_view->setPageBackdrop(colour);
    }
}

void SceneBoard::chooseTool(int code) {
    if (!live()) {
        return;
    }
    // An unknown code leaves the current tool in place.
    if (!BoardTool::isKnown(code)) {
        qCWarning(lcBoard) << "ignored the unknown tool" << code;
        return;
    }
    m_view->setTool(code);
}

// Needs the view but not a live board, so it still answers after shutdown; Pen stands in when the
// view is gone.
int SceneBoard::currentTool() const {
    return m_view ? m_view->tool() : BoardTool::Pen;
}

void SceneBoard::setStrokeStyle(const BoardStrokeStyle& style) {
    if (live()) {
        // Values outside 1 to 3 are moved to the nearer end: 0 becomes 1 and 7 becomes 3.
        m_view->setStrokeStyle(BoardStrokeStyle{qBound(1, style.lineType, 3),
                                                qBound(1, style.startArrowType, 3),
                                                qBound(1, style.endArrowType, 3)});
    }
}

void SceneBoard::setStrokeWidth(int thickness) {
    if (live()) {
        m_view->setStrokeWidth(thickness);
    }
}

void SceneBoard::setStrokeInk(const QColor& colour) {
    if (live()) {
        m_view->setStrokeInk(colour);
    }
}

void SceneBoard::setTextPointSize(int size) {
    if (live()) {
        m_view->setTextSize(size);
    }
}

void SceneBoard::setTextInk(const QColor& colour) {
    if (live()) {
        m_view->setTextInk(colour);
    }
}

// File and page are fixed when the element is finished, so it keeps its place even if the page is
// turned before the group delivers it.
void SceneBoard::onElementDrawn(BoardElement element, QGraphicsItem* preview) {
    BoardOperation op;
    op.type = BoardOperation::Add;
    op.file = m_document->currentFileId();
    op.page = m_document->pageInfo(op.file).pageIndex;
    op.element = std::move(element);
    perform(std::move(op), preview);
}

// With selectionOnly the background flag plays no part, and an empty selection returns early so
// that no idle step lands on the undo stack. Otherwise the operation names the page on show.
void SceneBoard::eraseContent(bool includeBackground, bool selectionOnly) {
    if (!live()) {
        return;
    }
    BoardOperation op;
    if (selectionOnly) {
        op.type = BoardOperation::Erase;
        op.ids = m_view->selectedIds();
        if (op.ids.isEmpty()) {
            return;
        }
    } else {
        op.type = BoardOperation::Clear;
        op.file = m_document->currentFileId();
        op.page = m_document->pageInfo(op.file).pageIndex;
        op.includeBackground = includeBackground;
    }
    perform(std::move(op));
}

void SceneBoard::wipeBoard() {
    eraseContent(true, false);
}

void SceneBoard::undoLastAction() {
    if (mayChange(BoardOperation::Undo)) {
        // Comes before the undo so that an element handed over through onElementDrawn is already
        // on the stack and is the one taken back.
        m_view->commitText();
        m_undo.undo();
    }
}

void SceneBoard::redoLastAction() {
    if (mayChange(BoardOperation::Redo)) {
        // No text is committed here: a push onto the stack would discard the commands waiting to
        // be redone.
        m_undo.redo();
    }
}

// Calls submit directly, so turning a page is not an undo step. The rights are checked on the
// whole operation because the target file may differ from the one on show.
void SceneBoard::gotoPage(const QString& fileId, int page) {
    BoardOperation op;
    op.type = BoardOperation::GotoPage;
    op.file = fileId;
    op.page = page;
    if (!live() || !m_document->findPage(fileId, page) || !mayChange(op)) {
        return;
    }
    submit(std::move(op));
}

// Does no bounds check of its own: gotoPage drops an index for which the document finds no page.
void SceneBoard::stepBackward() {
    const BoardPageInfo info = pageInfo(currentFileId());
    gotoPage(currentFileId(), info.pageIndex - 1);
}

void SceneBoard::stepForward() {
    const BoardPageInfo info = pageInfo(currentFileId());
    gotoPage(currentFileId(), info.pageIndex + 1);
}

void SceneBoard::addFile(const QString& fileId, int pages) {
    if (!mayChange(BoardOperation::AddFile)) {
        return;
    }
    BoardOperation op;
    op.type = BoardOperation::AddFile;
    op.file = fileId;
    // At least one page is asked for, so 0 or a negative count becomes 1. Like gotoPage, this
    // bypasses the undo stack.
    op.count = qBound(1, pages, BoardOperation::kMaxPages);
    submit(std::move(op));
}

// An empty url is passed on too; loadBackground then clears the picture. Unlike adding a file,
// this can be undone.
void SceneBoard::setPageBackground(const QString& url) {
    if (!live()) {
        return;
    }
    BoardOperation op;
    op.type = BoardOperation::Background;
    op.file = m_document->currentFileId();
    op.page = m_document->pageInfo(op.file).pageIndex;
    op.url = url;
    perform(std::move(op));
}

int SceneBoard::zoomPercent() const {
    return live() ? m_view->zoomPercent() : 0;
}

void SceneBoard::setZoomPercent(int percent) {
    if (live()) {
        m_view->setZoomPercent(percent);
    }
}

QString SceneBoard::currentFileId() const {
    return live() ? m_document->currentFileId() : QString();
}

BoardPageInfo SceneBoard::pageInfo(const QString& fileId) const {
    return live() ? m_document->pageInfo(fileId) : BoardPageInfo{};
}

// Reads the document alone, so it works after shutdown and without a view.
QJsonObject SceneBoard::snapshot() const {
    return m_document->snapshot();
}

void SceneBoard::showPage(BoardPage* page) {
    if (!m_view) {
        return;
    }
    m_view->showPage(page, m_document->pageRect());
    // Clears the former page's picture at once, as the new one may take a while to load or fail.
    m_view->setBackgroundImage(QImage());
    if (!page->background().isEmpty()) {
        loadBackground(page);
    }
}

// Also runs from showPage, so listeners can hear onBoardBackgroundSet again when a page with a
// background is shown again. Removing a background is reported the same way.
void SceneBoard::loadBackground(BoardPage* page) {
    const QString url = page->background();
    if (url.isEmpty()) {
        if (page == m_document->currentPage() && m_view) {
            m_view->setBackgroundImage(QImage());
        }
        notify([&](BoardListener* l) { l->onBoardBackgroundSet(page->boardId()); });
        return;
    }
    const QPointer<SceneBoard> self(this);
    m_pictures->load(url, [self, page, url](const QImage& image, const QString& error) {
        // If one url is set and then another, a late answer for the first no longer matches and is
        // dropped. The page is captured as a bare pointer, so pages must live as long as the
        // board, which is why self is tested first.
        if (!self || !self->live() || page->background() != url) {
            return;
        }
        if (image.isNull()) { // the page goes on without it; nothing interrupts the class
            qCWarning(lcBoard).noquote()
                << "background" << url << "of" << page->boardId() << "not loaded:" << error;
            return;
        }
        // A page that is not on show is still reported but not drawn; showPage loads its
        // background when its turn comes.
        if (page == self->m_document->currentPage()) {
            self->m_view->setBackgroundImage(image);
        }
        self->notify([&](BoardListener* l) { l->onBoardBackgroundSet(page->boardId()); });
    });
}

void SceneBoard::loadPicture(const QString& elementId, const QString& url) {
    const QPointer<SceneBoard> self(this);
    const BoardPage* placed = m_document->pageOf(elementId);
    const BoardElement* element = placed ? placed->element(elementId) : nullptr;
    // The size is copied out now because the element may be gone when sizeFor runs; an element
    // that is not found gives an invalid size.
    const QSizeF shown = element ? element->rect.size() : QSizeF();
    const auto sizeFor = [shown](const QSize& pixels) { return BoardPage::heldPictureSize(shown, pixels); };
    m_pictures->load(url, sizeFor, [self, elementId, url](const QImage& image, const QString& error) {
        if (!self || !self->live()) {
            return;
        }
        // Looked up afresh, since the element may have been erased during the load; the picture is
        // then discarded.
        BoardPage* page = self->m_document->pageOf(elementId);
        if (image.isNull()) { // that picture's failure alone: shown as failed, nothing interrupts the class
            qCWarning(lcBoard).noquote() << "picture" << elementId << "from" << url << "not loaded:" << error;
            if (page) {
                page->setPictureFailed(elementId);
            }
            return;
        }
        if (page) {
            page->setPicture(elementId, image);
        }
    });
}

void SceneBoard::insertImageFile(const QString& localPath, int kind) {
    if (!live()) {
        return;
    }
    // Tells listeners that the board is done with the file. Past the live check, each refusal
    // below calls it at once and otherwise the upload's callbacks do, so a new early return has to
    // call it too.
    const auto released = [](const QPointer<SceneBoard>& self, const QString& path) {
        if (self) {
            self->notify([&](BoardListener* l) { l->onBoardImageFileReleased(path); });
        }
    };
    if (!mayChange(BoardOperation::Add)) {
        released(this, localPath);
        return;
    }
    QImageReader reader(localPath);
    // QImageReader takes the size from the file without decoding the whole picture. A format that
    // cannot tell its size gives an invalid one and is refused below.
    const QSize size = reader.size();
    if (kind != 1 || !QFileInfo(localPath).isFile() || !reader.canRead() || !size.isValid() ||
        size.isEmpty() || size.width() > BoardPictureLoader::kMaxSide ||
        size.height() > BoardPictureLoader::kMaxSide) {
        report(BoardError::PictureFailed,
               QStringLiteral("not a picture file: ") + QFileInfo(localPath).fileName());
        released(this, localPath);
        return;
    }
    if (!m_uploader) {
        report(BoardError::PictureFailed, QStringLiteral("pictures cannot be shared on this board"));
        released(this, localPath);
        return;
    }
    const QPointer<SceneBoard> self(this);
    // Nothing is sent to the group until the upload answers a url, because the operation carries
    // that url and not the picture's data.
    m_uploader->upload(
        localPath,
        [self, size, localPath, released](const QString& url) {
            released(self, localPath);
            if (self && self->live()) {
                self->placePicture(url, size); // only while drawing is still allowed
            }
        },
        [self, localPath, released](int code, const QString& message) {
            released(self, localPath);
            if (self) {
                self->report(code, message);
            }
        });
}

// Centres the picture on the page that is on show when the upload ends, which may not be the one
// on show when it began.
void SceneBoard::placePicture(const QString& url, QSize size) {
    const QRectF page = m_document->pageRect();
    // The limit is 80 percent of the page, 1024 by 576 on a page of 1280 by 720. A picture of 2000
    // by 1000 shrinks to 1024 by 512 with its corner at 128, 104; one of 300 by 200 would be
    // enlarged by the fit and so keeps its own size.
    const QSizeF fitted = QSizeF(size).scaled(page.size() * 0.8, Qt::KeepAspectRatio);
    const QSizeF shown =
        size.width() <= fitted.width() && size.height() <= fitted.height() ? QSizeF(size) : fitted;
    BoardElement element;
    element.kind = BoardElement::Picture;
    element.url = url;
    element.rect = QRectF(page.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
    BoardOperation op;
    op.type = BoardOperation::Add;
    op.file = m_document->currentFileId();
    op.page = m_document->pageInfo(op.file).pageIndex;
    op.element = element;
    perform(std::move(op));
}
