#pragma once

#include <QImageIOPlugin>
#include <QRgb>

class QThread;

// A picture format of the tests' own: "DOLMESK-PROBE" and a colour, read as a 40 x 30 picture of
// that colour by a handler that remembers the thread it last decoded on. Linked into a test as a
// static plugin (QT_STATICPLUGIN and Q_IMPORT_PLUGIN(ProbeImagePlugin)).
class ProbeImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "ProbeImagePlugin.json")
public:
    static constexpr QSize kSize{40, 30};

    static QByteArray file(QRgb colour);
    // The thread of the last decoding, or nullptr when none happened since the last call.
    static QThread* takeDecodingThread();

    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};
