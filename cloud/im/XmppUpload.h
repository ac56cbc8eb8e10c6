#pragma once

#include "cloud/im/ImTypes.h"
#include "cloud/im/XmppServerSettings.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <optional>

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

    // The addresses and headers of a slot the upload component gave.
    struct Slot {
        QUrl put; // where the file goes
        QUrl get; // where others load it
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    XmppUpload(const XmppServerSettings& settings, XmppConnection* connection, QObject* parent = nullptr);
    ~XmppUpload() override;

    void upload(const QString& filePath, ImProgress onProgress, Done done);
    // The same for a picture already encoded in memory, of that content type ("image/jpeg").
    void uploadData(const QByteArray& data, const QString& contentType, ImProgress onProgress, Done done);
    // Ends every transfer under way with `code` (a slot request ends with its connection).
    void abortAll(int code, const QString& description);

    // The slot of the upload component's answer: a PUT address the client may send to, a GET
    // address pictures may load from, and of the headers it asks for only those a slot may set
    // (Authorization, Cookie, Expires), without line breaks. None when an address is unusable.
    static std::optional<Slot> readSlot(const XmlElement& answer);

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
    void put(const Job& job, const Slot& slot);

    XmppServerSettings m_settings;
    XmppConnection* m_connection;
    QNetworkAccessManager m_network;
    QList<QPointer<QNetworkReply>> m_replies;
};
