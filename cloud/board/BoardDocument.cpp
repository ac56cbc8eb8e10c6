/*
 * Takes operations in through apply(), which drops one already seen, handles page changes and undo
 * or redo itself, and hands content changes to applyForward() with a fresh record. applyForward()
 * writes into that record what it really changed, and the record is kept only on success, so
 * applyBackward() can later reverse just that. addElement() and removeElement() keep the pages and
 * the index from element id to page in step, so both directions go through them. Signals go out
 * during the call, after the state they report has changed.
 */
#include "cloud/board/BoardDocument.h"

#include "cloud/board/BoardPage.h"

#include <QGraphicsScene>
#include <QJsonArray>

namespace {
// The line break keeps the two parts apart: without it, author "ab" with id "c" and author "a"
// with id "bc" would share a key.
QString recordKey(const QString& author, const QString& opId) {
    return author + QLatin1Char('\n') + opId;
}
} // namespace

BoardDocument::BoardDocument(QObject* parent) : QObject(parent) {
    // currentPage() indexes files and pages without a check, so one file with one page must exist
    // from the start.
    addFile(kDefaultFile, 1);
}

// Defined here, where BoardPage is complete, because the unique_ptr pages cannot be deleted with
// only the header's forward declaration.
BoardDocument::~BoardDocument() = default;

QString BoardDocument::elementId(const QString& author, const QString& opId) {
    return author + QLatin1Char('/') + opId;
}

BoardDocument::File* BoardDocument::file(const QString& id) {
    for (File& f : m_files) {
        if (f.id == id) {
            return &f;
        }
    }
    return nullptr;
}

const BoardDocument::File* BoardDocument::file(const QString& id) const {
    return const_cast<BoardDocument*>(this)->file(id);
}

void BoardDocument::addFile(const QString& id, int pages) {
    File f;
    f.id = id;
    for (int i = 0; i < pages; ++i) {
        // The page's id comes from the file id and the index alone, such as "default#0", so it is
        // the same for every participant.
        f.pages.push_back(std::make_unique<BoardPage>(QStringLiteral("%1#%2").arg(id).arg(i), m_pageRect));
    }
    m_totalPages += pages;
    // This may move the File objects, so a File* taken earlier must not be used afterwards.
    // BoardPage pointers stay valid, since each page is held by its own unique_ptr.
    m_files.push_back(std::move(f));
}

BoardPage* BoardDocument::currentPage() const {
    const File& f = m_files[m_currentFile];
    return f.pages[f.current].get();
}

QString BoardDocument::currentFileId() const {
    return m_files[m_currentFile].id;
}

BoardPageInfo BoardDocument::pageInfo(const QString& fileId) const {
    const File* f = file(fileId);
    return f ? BoardPageInfo{f->current, int(f->pages.size())} : BoardPageInfo{};
}

BoardPage* BoardDocument::findPage(const QString& fileId, int index) const {
    const File* f = file(fileId);
    return f && index >= 0 && index < int(f->pages.size()) ? f->pages[index].get() : nullptr;
}

BoardPage* BoardDocument::pageOf(const QString& elementId) const {
    return m_elementPages.value(elementId);
}

void BoardDocument::setPageRect(const QRectF& rect) {
    // Stored as well as passed on, so that files added later get pages of the same size.
    m_pageRect = rect;
    for (File& f : m_files) {
        for (auto& page : f.pages) {
            page->setPageRect(rect);
        }
    }
}

bool BoardDocument::hasApplied(const QString& author, const QString& opId) const {
    const QString key = recordKey(author, opId);
    return m_records.contains(key) || m_recent.contains(key);
}

// Looks in both sets because a kept record can outlast its key in m_recent. The key is noted
// before the operation is tried, so a failed one is not tried again while its key is still held.
bool BoardDocument::remember(const QString& key) {
    if (m_records.contains(key) || m_recent.contains(key)) {
        return false;
    }
    m_recent.insert(key);
    m_recentOrder.push_back(key);
    if (m_recentOrder.size() > size_t(kRecentIds)) {
        m_recent.remove(m_recentOrder.front());
        m_recentOrder.pop_front();
    }
    return true;
}

void BoardDocument::keep(const QString& key, Record record) {
    if (record.op.type == BoardOperation::Add) {
        record.op.element.reset(); // what it placed is in `added`
    }
    m_records.insert(key, std::move(record));
    m_recordOrder.push_back(key);
    if (m_recordOrder.size() > size_t(kMaxRecords)) {
        // The operation that loses its record stays on the board, but a later Undo or Redo naming
        // it finds nothing and returns false.
        m_records.remove(m_recordOrder.front());
        m_recordOrder.pop_front();
    }
}

void BoardDocument::addElement(BoardPage* page, const BoardElement& element) {
    page->add(element);
    m_elementPages.insert(element.id, page);
    if (element.kind == BoardElement::Picture) {
        emit pictureNeeded(element.id, element.url);
    }
}

std::optional<BoardDocument::Placed> BoardDocument::removeElement(const QString& id) {
    // take() clears the index entry in the same step, so asking for the same id again returns
    // nothing.
    BoardPage* page = m_elementPages.take(id);
    if (!page) {
        return std::nullopt;
    }
    std::optional<BoardElement> removed = page->remove(id);
    return removed ? std::optional<Placed>(Placed{page, *removed}) : std::nullopt;
}

bool BoardDocument::show(File* f, int page) {
    if (!f || page < 0 || page >= int(f->pages.size())) {
        return false;
    }
    // The index is a pointer distance, so `f` must point into m_files and not at a copy.
    const int index = int(f - m_files.data());
    if (index == m_currentFile && f->current == page) {
        return false;
    }
    const bool switched = index != m_currentFile;
    // Both indexes are set before the first signal, so a slot that asks for currentPage() or
    // currentFileId() already gets the new one.
    m_currentFile = index;
    f->current = page;
    emit pageShown(currentPage());
    if (switched) {
        emit fileSwitched(f->id);
    }
    emit wentTo(currentPage()->boardId(), f->id);
    return true;
}

bool BoardDocument::apply(const BoardOperation& op, const QString& author) {
    const QString key = recordKey(author, op.id);
    if (!remember(key)) {
        return false;
    }
    switch (op.type) {
    case BoardOperation::Undo:
    case BoardOperation::Redo: {
        // The key uses the sender of the undo, so participants can take back only their own
        // operations.
        const auto it = m_records.find(recordKey(author, op.ids.value(0)));
        if (it == m_records.end() || !it->op.isUndoable() ||
            it->undone != (op.type == BoardOperation::Redo)) {
            return false;
        }
        // The flag turns even when nothing changes. If someone else erased an added element, its
        // author's Undo returns false, yet a following Redo is accepted and puts the element back.
        it->undone = op.type == BoardOperation::Undo;
        return it->undone ? applyBackward(*it) : applyForward(*it, author);
    }
    case BoardOperation::GotoPage:
        return show(file(op.file), op.page);
    case BoardOperation::SwitchFile: {
        File* f = file(op.file);
        return f && show(f, f->current);
    }
    case BoardOperation::AddFile:
        if (file(op.file) || int(m_files.size()) >= kMaxFiles || m_totalPages + op.count > kMaxTotalPages) {
            return false;
        }
        addFile(op.file, op.count);
        // The pointer is taken after addFile(), when the new file has its final place in the
        // vector.
        return show(&m_files.back(), 0);
    default:
        break;
    }
    Record record{op};
    if (!applyForward(record, author)) {
        return false;
    }
    keep(key, std::move(record));
    return true;
}

bool BoardDocument::applyForward(Record& record, const QString& author) {
    const BoardOperation& op = record.op;
    // True on a redo, which then works from what the record noted the first time instead of from
    // the operation, whose element keep() has already dropped.
    const bool again = record.applied;
    record.applied = true;
    switch (op.type) {
    case BoardOperation::Add: {
        if (again) {
            const Placed& placed = record.added.first();
            if (m_elementPages.contains(placed.element.id)) {
                return false;
            }
            addElement(placed.page, placed.element);
            return true;
        }
        BoardPage* page = findPage(op.file, op.page);
        BoardElement element = *op.element;
        element.id = elementId(author, op.id);
        if (!page || m_elementPages.contains(element.id) || page->size() >= kMaxElementsPerPage) {
            return false;
        }
        addElement(page, element);
        // Read back from the page, so a redo places the element as the page held it and not as the
        // operation carried it.
        record.added = {Placed{page, *page->element(element.id)}};
        emit elementAdded(element.id, author, op.id);
        return true;
    }
    case BoardOperation::Erase:
    case BoardOperation::Clear: {
        QStringList ids = op.ids;
        BoardPage* page = op.type == BoardOperation::Clear ? findPage(op.file, op.page) : nullptr;
        if (again) {
            ids.clear();
            for (const Placed& placed : record.removed) {
                ids.append(placed.element.id);
            }
        } else if (op.type == BoardOperation::Clear && page) {
            // Ids are gathered first because removing elements inside this loop would change the
            // list being walked.
            for (const BoardElement& e : page->elements()) {
                ids.append(e.id);
            }
        }
        QList<Placed> removed;
        for (const QString& id : ids) {
            // An id that is missing or listed twice is skipped here, so the record holds just the
            // elements this call took away.
            if (std::optional<Placed> gone = removeElement(id)) {
                removed.append(*gone);
            }
        }
        record.removed = removed;
        bool changed = !removed.isEmpty();
        if (page && op.includeBackground && !page->background().isEmpty()) {
            // Set only when a background was really removed; otherwise the optional stays empty
            // and undoing the Clear leaves the background alone.
            record.oldBackground = page->background();
            page->setBackground(QString());
            emit backgroundSet(page);
            changed = true;
        }
        return changed;
    }
    case BoardOperation::Move: {
        QStringList moved;
        // A redo moves only the elements that moved before, even if others named by the operation
        // have appeared since.
        for (const QString& id : again ? record.moved : op.ids) {
            if (BoardPage* page = pageOf(id); page && page->move(id, op.delta)) {
                moved.append(id);
            }
        }
        record.moved = moved;
        return !moved.isEmpty();
    }
    case BoardOperation::EditText: {
        const QString id = op.ids.value(0);
        BoardPage* page = pageOf(id);
        const BoardElement* e = page ? page->element(id) : nullptr;
        if (!e || e->kind != BoardElement::Text) {
            return false;
        }
        // Noted anew on a redo, so the next undo returns to the text found at that moment.
        record.oldText = e->text;
        return page->setText(id, op.text);
    }
    case BoardOperation::Background: {
        BoardPage* page = findPage(op.file, op.page);
        if (!page) {
            return false;
        }
        record.oldBackground = page->background();
        page->setBackground(op.url);
        emit backgroundSet(page);
        return true;
    }
    default:
        return false;
    }
}

bool BoardDocument::applyBackward(Record& record) {
    const BoardOperation& op = record.op;
    switch (op.type) {
    case BoardOperation::Add:
        return !record.added.isEmpty() && removeElement(record.added.first().element.id).has_value();
    case BoardOperation::Erase:
    case BoardOperation::Clear: {
        bool changed = false;
        for (const Placed& placed : record.removed) {
            // An element may already be back through another record, for instance when its author
            // redid the Add; adding it again would duplicate it.
            if (!m_elementPages.contains(placed.element.id)) {
                addElement(placed.page, placed.element);
                changed = true;
            }
        }
        BoardPage* page = findPage(op.file, op.page);
        if (page && record.oldBackground) {
            page->setBackground(*record.oldBackground);
            emit backgroundSet(page);
            changed = true;
        }
        return changed;
    }
    case BoardOperation::Move: {
        bool changed = false;
        for (const QString& id : record.moved) {
            if (BoardPage* page = pageOf(id)) {
                // move() stands before `|| changed` so that it still runs for the remaining
                // elements once one has moved.
                changed = page->move(id, -op.delta) || changed;
            }
        }
        return changed;
    }
    case BoardOperation::EditText: {
        const QString id = op.ids.value(0);
        BoardPage* page = pageOf(id);
        return page && !record.oldText.isEmpty() && page->setText(id, record.oldText);
    }
    case BoardOperation::Background: {
        BoardPage* page = findPage(op.file, op.page);
        if (!page || !record.oldBackground) {
            return false;
        }
        page->setBackground(*record.oldBackground);
        emit backgroundSet(page);
        return true;
    }
    default:
        return false;
    }
}

QJsonObject BoardDocument::snapshot() const {
    QJsonArray files;
    for (const File& f : m_files) {
        QJsonArray pages;
        for (const auto& page : f.pages) {
            pages.append(page->snapshot());
        }
        files.append(QJsonObject{{QStringLiteral("id"), f.id},
                                 {QStringLiteral("current"), f.current},
                                 {QStringLiteral("pages"), pages}});
    }
    return QJsonObject{{QStringLiteral("files"), files}, {QStringLiteral("file"), currentFileId()}};
}
