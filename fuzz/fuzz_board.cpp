// The board's reader of the room's group, as a student's board takes what the group delivers:
// operations decoded, authorised by the room's members (teacher "teacher"; students "student", the
// board's own user, and "classmate"), applied to the board in order (each picture given a small
// loaded picture, as the picture loader would) and the shown page drawn.
// Items are separated by "--" lines; an item starting with a line "@<account>" is sent by that
// account ("@teacher", "@classmate", "@student", any other name an outsider), any other by "teacher".
// Only the teacher moves the class to another file: an operation of anyone else that does is a
// finding.
#include "FuzzInput.h"
#include "cloud/board/BoardAuthority.h"
#include "cloud/board/BoardDocument.h"
#include "cloud/board/BoardItemFactory.h"
#include "cloud/board/BoardOperation.h"
#include "cloud/board/BoardPage.h"

#include <QImage>
#include <QObject>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMaxOperations = 64;
const QString kTeacher = QStringLiteral("teacher");
const QString kSelf = QStringLiteral("student");
const QString kClassmate = QStringLiteral("classmate");

void draw(const BoardDocument& document) {
    BoardPage* page = document.currentPage();
    if (!page) {
        return;
    }
    QImage image(320, 180, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(0.25, 0.25);
    const BoardPage::RenderList list = page->renderList();
    for (const BoardPage::RenderItem& item : *list) {
        BoardItemFactory::paint(&painter, item.element, item.picture);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::ensureApplication(true);
    BoardAuthority authority(kSelf);
    authority.setMembers(BoardMembers{{kTeacher}, {kSelf, kClassmate}});
    BoardDocument document;
    QImage loaded(8, 8, QImage::Format_ARGB32);
    loaded.fill(Qt::blue);
    QObject::connect(&document, &BoardDocument::pictureNeeded, &document,
                     [&document, &loaded](const QString& elementId, const QString&) {
                         if (BoardPage* page = document.pageOf(elementId)) {
                             page->setPicture(elementId, loaded);
                         }
                     });
    for (QByteArray item : FuzzInput::items(data, size, kMaxOperations)) {
        QString author = kTeacher;
        if (item.startsWith('@')) {
            const qsizetype end = item.indexOf('\n');
            author = QString::fromUtf8(item.mid(1, end < 0 ? -1 : end - 1));
            item = end < 0 ? QByteArray() : item.mid(end + 1);
        }
        QString reason;
        const std::optional<BoardOperation> op = BoardOperation::decode(item, &reason);
        const QString fileOnShow = document.currentFileId();
        if (op && authority.allows(*op, author, fileOnShow)) {
            document.apply(*op, author);
            if (author != kTeacher && document.currentFileId() != fileOnShow) {
                std::fprintf(stderr, "%s moved the class from file %s to %s\n", qPrintable(author),
                             qPrintable(fileOnShow), qPrintable(document.currentFileId()));
                std::abort();
            }
        }
    }
    document.snapshot();
    draw(document);
    return 0;
}
