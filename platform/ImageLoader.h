#pragma once

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QNetworkAccessManager;
class QThreadPool;
class QWidget;

// The process-wide image loader: fills image views from http/https addresses with a placeholder
// while loading, keeps a memory cache of the pictures as they are shown, and turns picked picture
// files into pixmaps. Used on the GUI thread. Pictures are fetched (at most kMaxFileBytes) and
// decoded on a worker of their own, one at a time, within PictureDecoder's bounds and at the size
// they are shown at. A picture that fails or is refused is remembered for the session: it is not
// fetched again, however often its views are filled.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QPixmap&)>;
    // The size in device pixels a picture is shown at; asked when the picture is decoded. An
    // invalid size (QSize()) tells that the view shows something else by now: the picture is not
    // decoded for it.
    using Box = std::function<QSize()>;

    static constexpr qint64 kMaxFileBytes = 20 * 1024 * 1024;
    static constexpr int kCacheKiloBytes = 48 * 1024;
    static constexpr int kMaxFailures = 4096;

    static ImageLoader* shared();
    ~ImageLoader() override;

    // `done` gets a null pixmap when the address is refused or the picture cannot be loaded. A
    // cached picture or a known failure comes at once, any other later on this thread. It is not
    // called when `context` is destroyed first. The picture is decoded at its own size, at most
    // PictureDecoder::kMaxShownPixels.
    void loadImage(const QString& address, QObject* context, Done done);
    // The same for a picture shown in `box`, filling it (Qt::KeepAspectRatioByExpanding) or fitting
    // in it (Qt::KeepAspectRatio). The cached picture serves when it is that large, or all there is;
    // otherwise the file is fetched again and decoded larger.
    void loadImage(const QString& address, QObject* context, Box box, Qt::AspectRatioMode mode, Done done);
    // Shows the placeholder at once (fitted into the label), then the picture when it arrives
    // (scaled to the label); a picture that cannot be loaded leaves the placeholder.
    void setImage(QLabel* view, const QString& address, const QPixmap& placeholder = QPixmap());
    void setButtonImage(QAbstractButton* button, const QString& address,
                        const QPixmap& placeholder = QPixmap());

    // The size of `view` in device pixels while it exists and `shows` (the picture) holds.
    static Box boxOf(const QWidget* view, std::function<bool()> shows);
    static QPixmap imageFromFile(const QString& path);
    // Forgets the pictures and the failures.
    void clearCache();

private:
    explicit ImageLoader(QObject* parent = nullptr);
    struct Waiter {
        QPointer<QObject> context;
        bool hasContext = false;
        Box box;
        Qt::AspectRatioMode mode = Qt::KeepAspectRatio;
        Done done;
        bool isGone() const { return hasContext && context.isNull(); }
        // The size it wants a picture of `source` pixels at; an invalid size when none.
        QSize wanted(QSize source) const;
    };
    struct Cached {
        QPixmap pixmap;
        QSize source;          // the file's own size
        bool complete = false; // nothing larger is to be had from the file
    };

    void fetch(const QString& key, const QUrl& url);
    void decode(const QString& key, const QByteArray& data);
    void finish(const QString& key, const QImage& image, QSize source, QSize asked, const QString& error);
    // The largest of `sizes`, all of a picture's proportions.
    static QSize largest(const QList<QSize>& sizes);

    QNetworkAccessManager* m_manager = nullptr;
    QThreadPool* m_decoder = nullptr;
    std::shared_ptr<std::atomic_bool> m_closing = std::make_shared<std::atomic_bool>(false);
    QCache<QString, Cached> m_cache;
    QCache<QString, QString> m_failed; // why each address failed
    QHash<QString, QList<Waiter>> m_pending;
};
