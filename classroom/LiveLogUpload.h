#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class GH_TxCos_UpLoad;

// After a class, the audio/video engine's newest log files go to the object store, each with
// credentials of its own ("/common/getLogCosCredential"). Only the engine's own log folder of this
// program is read (never shared folders), at most kMaxFiles files, and a folder without any log file
// asks for no credentials. Results are not reported to anyone.
class LiveLogUpload : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxFiles = 2;

    // `uploader` takes the files (the window's log uploader); it may go away meanwhile.
    LiveLogUpload(GH_TxCos_UpLoad* uploader, QObject* parent = nullptr);

    // The newest `count` log files below the folder, as paths relative to it, oldest first: files
    // whose extension is exactly "xlog", at any depth, ordered by relative path with case ignored and
    // runs of digits compared by value.
    static QStringList newestLogFiles(const QString& folder, int count = kMaxFiles);
    static bool naturalLess(const QString& a, const QString& b);

    // Requests credentials for each chosen file and hands each file to the uploader.
    void uploadFrom(const QString& folder);

signals:
    // Every file's upload is over (stored or not), or there was nothing to upload.
    void finished();

private:
    void uploadFile(const QString& folder, const QString& relativePath);
    void fileDone();

    QPointer<GH_TxCos_UpLoad> m_uploader;
    int m_pending = 0;
};
