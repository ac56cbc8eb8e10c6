/*
 * Builds PNG files in memory by compressing rows as they are made, so that memory grows with the
 * compressed size and not with the pixel count. Deflater joins the rows into one zlib stream,
 * header() states size and format, and file() wraps both in chunks. png() supplies the complete
 * image data, while statedPng() stops after four rows whatever height it states.
 */
#include "LargePictures.h"

#include <QtEndian>
#include <zlib.h>

namespace LargePictures {

namespace {

// The length counts the data alone, while the checksum covers type and data. The empty IEND thus
// states length 0 and takes 12 bytes.
QByteArray chunk(const QByteArray& type, const QByteArray& data) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    out += type + data;
    QByteArray crc(4, '\0');
    const QByteArray body = type + data;
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc.data());
    return out + crc;
}

// Deflates rows fed one at a time into one zlib stream.
class Deflater {
public:
    Deflater() { deflateInit(&m_stream, Z_BEST_SPEED); }
    ~Deflater() { deflateEnd(&m_stream); }
    void add(const QByteArray& bytes) { run(bytes, Z_NO_FLUSH); }
    // Call it once, after the last add(). Until then zlib may hold back output that m_out lacks.
    QByteArray finish() {
        run(QByteArray(), Z_FINISH);
        return m_out;
    }

private:
    void run(const QByteArray& bytes, int flush) {
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
        m_stream.avail_in = uInt(bytes.size());
        char buffer[65536];
        int result = Z_OK;
        // Runs until the input is used up, because m_stream points into the caller's bytes, which
        // may be gone after the return. When finishing, it goes on to Z_STREAM_END, as the
        // remaining output may not fit one buffer.
        do {
            m_stream.next_out = reinterpret_cast<Bytef*>(buffer);
            m_stream.avail_out = sizeof buffer;
            result = deflate(&m_stream, flush);
            m_out.append(buffer, qsizetype(sizeof buffer - m_stream.avail_out));
        } while (m_stream.avail_in > 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }
    // Zeroed because deflateInit() reads the allocator fields, where null selects zlib's own.
    z_stream m_stream{};
    QByteArray m_out;
};

QByteArray header(QSize size, char colourType, bool interlaced) {
    QByteArray out(13, '\0');
    qToBigEndian<quint32>(quint32(size.width()), out.data());
    qToBigEndian<quint32>(quint32(size.height()), out.data() + 4);
    out[8] = 8; // bits a sample
    out[9] = colourType;
    out[12] = interlaced ? 1 : 0;
    return out;
}

QByteArray file(const QByteArray& header, const QByteArray& deflated) {
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    out += chunk("IHDR", header);
    out += chunk("IDAT", deflated);
    out += chunk("IEND", QByteArray());
    return out;
}

} // namespace

QByteArray statedPng(QSize size) {
    Deflater deflater;
    deflater.add(QByteArray(qsizetype(4) * (1 + size.width()), '\0'));
    return file(header(size, 0, false), deflater.finish());
}

QByteArray png(QSize size, const QColor& colour, bool interlaced) {
    const char pixel[3] = {char(colour.red()), char(colour.green()), char(colour.blue())};
    Deflater deflater;
    const auto rows = [&deflater, &pixel](int width, int height) {
        if (width <= 0 || height <= 0) {
            return;
        }
        QByteArray row(1, '\0'); // no filter
        for (int x = 0; x < width; ++x) {
            row.append(pixel, 3);
        }
        for (int y = 0; y < height; ++y) {
            deflater.add(row);
        }
    };
    if (!interlaced) {
        rows(size.width(), size.height());
    } else {
        // The seven passes of Adam7: first column and row, and their steps.
        const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : passes) {
            // Rounds up to the columns and rows a pass covers. At width 5 the second pass has (5 -
            // 4 + 8 - 1) / 8 = 1 column; at width 4 it has 0, and rows() adds nothing, as PNG
            // leaves out empty passes.
            rows((size.width() - p[0] + p[2] - 1) / p[2], (size.height() - p[1] + p[3] - 1) / p[3]);
        }
    }
    return file(header(size, 2, interlaced), deflater.finish());
}

} // namespace LargePictures
