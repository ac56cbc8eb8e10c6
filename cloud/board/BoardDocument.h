#pragma once

#include "cloud/board/BoardOperation.h"
#include "cloud/board/BoardTypes.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

class BoardPage;

// The board every participant holds: files of pages of elements, the page shown, and what each
// applied operation did so that its author can take it back. Applying the same operations in the
// same order gives every participant the same board. Operations are applied as they come; one that
// names a missing file, page or element changes nothing for that name.
//
// What is kept is bounded: a record only for an operation that changed something and can be taken
// back (at most kMaxRecords, the oldest go first), the ids of the last kRecentIds operations to
// know one delivered twice, at most kMaxFiles files and kMaxTotalPages pages in all.
class BoardDocument : public QObject {
    Q_OBJECT
public:
    static inline const QString kDefaultFile = QStringLiteral("default");
    static constexpr int kMaxFiles = 50;
    // A lesson's courseware is a few files of tens of pages; a file may have up to
    // BoardOperation::kMaxPages of them.
    static constexpr int kMaxTotalPages = 1000;
    static constexpr int kMaxElementsPerPage = 50000;
    static constexpr int kMaxRecords = 20000;
    static constexpr int kRecentIds = 4096;

    explicit BoardDocument(QObject* parent = nullptr);
    ~BoardDocument() override;

    // Applies an operation of `author` (the sender the messaging server vouches for). False when it
    // changed nothing: already applied, or nothing it names exists.
    bool apply(const BoardOperation& op, const QString& author);
    bool hasApplied(const QString& author, const QString& opId) const;
    // Operations kept so that they can be taken back.
    int recordCount() const { return int(m_records.size()); }
    int totalPages() const { return m_totalPages; }

    BoardPage* currentPage() const;
    QString currentFileId() const;
    BoardPageInfo pageInfo(const QString& fileId) const;
    BoardPage* findPage(const QString& fileId, int index) const;
    // The page holding an element; null when it is on none.
    BoardPage* pageOf(const QString& elementId) const;
    void setPageRect(const QRectF& rect);
    QRectF pageRect() const { return m_pageRect; }

    // Every file and page as plain data, for comparing boards.
    QJsonObject snapshot() const;
    static QString elementId(const QString& author, const QString& opId);

signals:
    void pageShown(BoardPage* page);
    void wentTo(const QString& boardId, const QString& fileId);
    void fileSwitched(const QString& fileId);
    void backgroundSet(BoardPage* page);
    void pictureNeeded(const QString& elementId, const QString& url);
    void elementAdded(const QString& elementId, const QString& author, const QString& opId);

private:
    struct File {
        QString id;
        std::vector<std::unique_ptr<BoardPage>> pages;
        int current = 0;
    };
    // What an operation did, enough to take it back and to do it again.
    struct Placed {
        BoardPage* page; // pages live as long as the document
        BoardElement element;
    };
    struct Record {
        BoardOperation op;
        bool applied = false; // done once: a redo repeats what it did then
        QList<Placed> added;
        QList<Placed> removed;
        QStringList moved;
        QString oldText;
        std::optional<QString> oldBackground;
        bool undone = false;
    };

    File* file(const QString& id);
    const File* file(const QString& id) const;
    void addElement(BoardPage* page, const BoardElement& element);
    std::optional<Placed> removeElement(const QString& id);
    bool applyForward(Record& record, const QString& author);
    bool applyBackward(Record& record);
    bool show(File* f, int page);
    void addFile(const QString& id, int pages);
    // Notes an operation as seen; false when it was seen before.
    bool remember(const QString& key);
    // Keeps the record of an operation that changed something and can be taken back.
    void keep(const QString& key, Record record);

    QRectF m_pageRect{0, 0, 1280, 720};
    std::vector<File> m_files;
    int m_currentFile = 0;
    QHash<QString, BoardPage*> m_elementPages;
    int m_totalPages = 0;
    QHash<QString, Record> m_records;  // by author and operation id
    std::deque<QString> m_recordOrder; // keys of m_records, oldest first
    QSet<QString> m_recent;            // keys of the last operations seen
    std::deque<QString> m_recentOrder;
};
