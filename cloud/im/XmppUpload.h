#pragma once

#include "cloud/im/ImTypes.h"
#include "cloud/im/XmppServerSettings.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <functional>

class QNetworkReply;
class XmlElement;
class XmppConnection;
struct XmppStanzaError;

// Picture upload through the server's HTTP file sharing (XEP-0363): a slot is asked of the upload
// component, the file is PUT to the slot's address, and the slot's GET address is what others load.
// The PUT follows no redirect: one is a failed upload.
class XmppUpload : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxFileBytes = 10 * 1024 * 1024;

    // Called once: code ImCode::Ok with the picture's public address, or a failure.
    using Done = std::function<void(int code, const QString& description, const QString& url)>;

    XmppUpload(const XmppServerSettings& settings, XmppConnection* connection, QObject* parent = nullptr);
    ~XmppUpload() override;

    void upload(const QString& filePath, ImProgress onProgress, Done done);
    // The same for a picture already encoded in memory, of that content type ("image/jpeg").
    void uploadData(const QByteArray& data, const QString& contentType, ImProgress onProgress, Done done);
    // Ends every transfer under way with `code` (a slot request ends with its connection).
    void abortAll(int code, const QString& description);

private:
    struct Job {
        QString filePath; // empty when the bytes are in `data`
        QByteArray data;
        QString contentType;
        qint64 size = 0;
        ImProgress onProgress;
        Done done;
    };

    void requestSlot(const Job& job, QString suffix);
    void onSlot(const Job& job, const XmlElement* result, const XmppStanzaError& error);
    void put(const Job& job, const QUrl& putUrl, const QUrl& getUrl,
             const QList<QPair<QByteArray, QByteArray>>& headers);

    XmppServerSettings m_settings;
    XmppConnection* m_connection;
    QNetworkAccessManager m_network;
    QList<QPointer<QNetworkReply>> m_replies;
};
