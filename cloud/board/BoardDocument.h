#pragma once

#include "cloud/board/BoardOperation.h"
#include "cloud/board/BoardTypes.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class BoardPage;

// The board every participant holds: files of pages of elements, the page shown, and what each
// applied operation did so that its author can take it back. Applying the same operations in the
// same order gives every participant the same board. Operations are applied as they come; one that
// names a missing file, page or element changes nothing for that name.
class BoardDocument : public QObject {
    Q_OBJECT
public:
    static inline const QString kDefaultFile = QStringLiteral("default");
    static constexpr int kMaxFiles = 50;
    static constexpr int kMaxElementsPerPage = 50000;

    explicit BoardDocument(QObject* parent = nullptr);
    ~BoardDocument() override;

    // Applies an operation of `author` (the sender the messaging server vouches for). False when it
    // changed nothing: already applied, or nothing it names exists.
    bool apply(const BoardOperation& op, const QString& author);
    bool hasApplied(const QString& author, const QString& opId) const;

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

    QRectF m_pageRect{0, 0, 1280, 720};
    std::vector<File> m_files;
    int m_currentFile = 0;
    QHash<QString, BoardPage*> m_elementPages;
    QHash<QString, Record> m_records; // by author and operation id
};
