/*
 * Makes and reads a tiny picture format: 13 marker bytes, then a colour as a big-endian 32-bit
 * number. Qt asks capabilities() about a device and lets create() make a handler, which peeks at
 * the marker and then reads everything. The handler leaves its thread in one process-wide atomic,
 * which takeDecodingThread() empties.
 */
#include "ProbeImagePlugin.h"

#include <QIODevice>
#include <QImage>
#include <QImageIOHandler>
#include <QThread>
#include <QtEndian>
#include <atomic>

namespace {

const QByteArray kMagic = QByteArrayLiteral("DOLMESK-PROBE");
std::atomic<QThread*> decodingThread{nullptr};

class ProbeImageHandler : public QImageIOHandler {
public:
    bool canRead() const override {
        if (device() && device()->peek(kMagic.size()) == kMagic) {
            setFormat("dolmeskprobe");
            return true;
        }
        return false;
    }
    bool read(QImage* image) override {
        // Noted before the length check, so an attempt on a file shorter than 17 bytes counts as
        // well.
        decodingThread.store(QThread::currentThread());
        const QByteArray bytes = device()->readAll();
        if (bytes.size() < kMagic.size() + 4) {
            return false;
        }
        *image = QImage(ProbeImagePlugin::kSize, QImage::Format_ARGB32);
        image->fill(qFromBigEndian<quint32>(bytes.constData() + kMagic.size()));
        return true;
    }
    // The size is a constant, so a reader can ask for it without decoding and without leaving a
    // thread behind.
    bool supportsOption(ImageOption option) const override { return option == Size; }
    QVariant option(ImageOption option) const override {
        return option == Size ? QVariant(ProbeImagePlugin::kSize) : QVariant();
    }
};

} // namespace

QByteArray ProbeImagePlugin::file(QRgb colour) {
    QByteArray out = kMagic;
    out.resize(kMagic.size() + 4);
    qToBigEndian<quint32>(colour, out.data() + kMagic.size());
    return out;
}

QThread* ProbeImagePlugin::takeDecodingThread() {
    // Reading and clearing are one step, so a decoding that ends in between is not lost.
    return decodingThread.exchange(nullptr);
}

QImageIOPlugin::Capabilities ProbeImagePlugin::capabilities(QIODevice* device,
                                                            const QByteArray& format) const {
    if (format == "dolmeskprobe") {
        return CanRead;
    }
    if (!format.isEmpty() || !device || !device->isReadable()) {
        return {};
    }
    // Peeking leaves the marker in the device for the handler.
    return device->peek(kMagic.size()) == kMagic ? CanRead : Capabilities();
}

QImageIOHandler* ProbeImagePlugin::create(QIODevice* device, const QByteArray& format) const {
    auto* handler = new ProbeImageHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArrayLiteral("dolmeskprobe") : format);
    return handler;
}
