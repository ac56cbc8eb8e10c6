#pragma once

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <functional>

class QLabel;
class QNetworkAccessManager;
class QAbstractButton;

// The process-wide image loader: fills image views from http/https addresses with a placeholder
// while loading, keeps a memory cache, and turns picked picture files into pixmaps. Only used on
// the GUI thread.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QPixmap&)>;

    static ImageLoader* shared();

    // `done` gets a null pixmap when the address is refused or the picture cannot be loaded. It is
    // not called when `context` is destroyed first.
    void loadImage(const QString& address, QObject* context, Done done);
    // Shows the placeholder at once (fitted into the label), then the picture when it arrives
    // (scaled to the label); a picture that cannot be loaded leaves the placeholder.
    void setImage(QLabel* view, const QString& address, const QPixmap& placeholder = QPixmap());
    void setButtonImage(QAbstractButton* button, const QString& address,
                        const QPixmap& placeholder = QPixmap());

    static QPixmap imageFromFile(const QString& path);
    void clearCache();

private:
    explicit ImageLoader(QObject* parent = nullptr);
    struct Waiter {
        QPointer<QObject> context;
        bool hasContext;
        Done done;
    };
    QNetworkAccessManager* m_manager = nullptr;
    QCache<QString, QPixmap> m_cache;
    QHash<QString, QList<Waiter>> m_pending;
};
