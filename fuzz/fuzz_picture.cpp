// The decoding of pictures others name, on real file bytes: a chat picture or an avatar as the
// picture loader decodes it (PictureDecoder, its bounds checked from the header, at the size of the
// view it is shown in: a thumbnail in the chat, a small round avatar, and the whole picture as the
// picture viewer wants it), and a board picture as the board's loader decodes it. Findings: a
// picture decoded beyond its decoder's bounds or larger than its file says it is.
#include "FuzzInput.h"
#include "cloud/board/BoardPictureLoader.h"
#include "platform/PictureDecoder.h"

#include <QImage>
#include <QSize>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void finding(const char* what, QSize size) {
    std::fprintf(stderr, "%s: %d x %d\n", what, size.width(), size.height());
    std::abort();
}

qint64 pixels(QSize size) {
    return qint64(size.width()) * size.height();
}

void decodeForView(const QByteArray& bytes, QSize box, Qt::AspectRatioMode mode) {
    const auto sizeFor = [box, mode](QSize source) { return PictureDecoder::shownSize(source, box, mode); };
    const PictureDecoder::Result result = PictureDecoder::decode(bytes, sizeFor);
    if (result.image.isNull()) {
        return;
    }
    const QSize size = result.image.size();
    if (size.width() > PictureDecoder::kMaxSide || size.height() > PictureDecoder::kMaxSide ||
        pixels(size) > PictureDecoder::kMaxPixels || pixels(size) * 4 > PictureDecoder::kMaxDecodeBytes) {
        finding("a picture decoded beyond the bounds", size);
    }
    if (size.width() > result.source.width() || size.height() > result.source.height()) {
        finding("a picture decoded larger than its file states", size);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::ensureApplication(false);
    const QByteArray bytes = FuzzInput::bytes(data, size);
    decodeForView(bytes, QSize(300, 600), Qt::KeepAspectRatio);          // a chat thumbnail
    decodeForView(bytes, QSize(40, 40), Qt::KeepAspectRatioByExpanding); // an avatar
    decodeForView(bytes, QSize(), Qt::KeepAspectRatio);                  // the picture viewer
    QString error;
    const QImage board = BoardPictureLoader::decode(bytes, &error);
    if (board.width() > BoardPictureLoader::kMaxSide || board.height() > BoardPictureLoader::kMaxSide ||
        pixels(board.size()) > BoardPictureLoader::kMaxPixels) {
        finding("a board picture decoded beyond the bounds", board.size());
    }
    return 0;
}
