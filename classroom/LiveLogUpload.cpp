/*
 * Picks the last few engine logs of a folder by name order and passes them on, each with
 * credentials requested for that file. uploadFrom counts the chosen files into m_pending, then
 * uploadFile fetches credentials, copies the log and hands it over. Success and the handled
 * failures alike end in fileDone, so one bad file does not keep finished from being emitted.
 */
#include "classroom/LiveLogUpload.h"

#include "cloud/objectstore/ObjectStoreClient.h"
#include "core/GHUploadImageModel.h"
#include "core/GH_TxCos_UpLoad.h"
#include "core/GetManager.h"
#include "platform/JsonMapper.h"
#include "platform/PrivateFiles.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>

LiveLogUpload::LiveLogUpload(GH_TxCos_UpLoad* uploader, QObject* parent)
    : QObject(parent), m_uploader(uploader) {
}

bool LiveLogUpload::naturalLess(const QString& a, const QString& b) {
    // The locale is fixed, so the order does not depend on the machine's language. Numeric mode
    // puts "log_9" before "log_10", which a plain comparison would reverse.
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::English, QLocale::UnitedStates));
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setIgnorePunctuation(false);
        return c;
    }();
    const int order = collator.compare(a, b);
    if (order != 0) {
        return order < 0;
    }
    // Equal under those rules: still a fixed order.
    return a < b;
}

QStringList LiveLogUpload::newestLogFiles(const QString& folder, int count) {
    QStringList files;
    if (folder.isEmpty() || count <= 0) {
        return files;
    }
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // suffix() is the part after the last dot and the comparison minds case: "a.xlog" is
        // taken, "a.XLOG" and "a.xlog.gz" are not.
        if (QFileInfo(path).suffix() == QLatin1String("xlog")) {
            files.append(root.relativeFilePath(path));
        }
    }
    std::sort(files.begin(), files.end(), naturalLess);
    // Newest means last in name order; file times are not read. With 5 files and a count of 2 the
    // list starts at index 3; with 1 file the start is held at 0 and that file is kept.
    return files.mid(std::max<qsizetype>(0, files.size() - count));
}

void LiveLogUpload::uploadFrom(const QString& folder) {
    const QStringList files = newestLogFiles(folder);
    // The whole batch is counted before the first request, so a file that fails at once cannot
    // bring the count to zero while others have yet to start.
    m_pending += int(files.size());
    for (const QString& file : files) {
        uploadFile(folder, file);
    }
    // With nothing to upload, finished still comes, but from the event loop after this call has
    // returned.
    if (m_pending == 0) {
        QTimer::singleShot(0, this, &LiveLogUpload::finished);
    }
}

void LiveLogUpload::fileDone() {
    if (m_pending > 0 && --m_pending == 0) {
        emit finished();
    }
}

void LiveLogUpload::uploadFile(const QString& folder, const QString& relativePath) {
    QPointer<LiveLogUpload> self(this);
    const QJsonObject parameters{{QStringLiteral("fileDirType"), 0}, {QStringLiteral("bucketType"), 5}};
    GetManager::httpManagerWithUrl(
        QStringLiteral("/common/getLogCosCredential"), parameters, 0,
        [self, folder, relativePath](const QJsonValue& data, const QString&) {
            if (!self) {
                return;
            }
            // Opened only when the credentials arrive, so the upload carries the log as it is at
            // that moment.
            QFile source(QDir(folder).filePath(relativePath));
            if (!self->m_uploader || !source.open(QIODevice::ReadOnly)) {
                self->fileDone();
                return;
            }
            GHUploadImageModel model = JsonMapper::modelWithDictionary<GHUploadImageModel>(data);
            // A private copy, removed by the upload once it is sent or given up.
            const QString temporary = ObjectStoreClient::temporaryFilePath(QStringLiteral("xlog"));
            model.setFilePath(temporary);
            model.setFileName(relativePath);
            model.setFileData(source.readAll());
            if (temporary.isEmpty() || !PrivateFiles::write(temporary, model.fileData())) {
                self->fileDone();
                return;
            }
            self->m_uploader->setModel(model, [self](bool) {
                if (self) {
                    self->fileDone();
                }
            });
        },
        [self](const QString&, int) {
            if (self) {
                self->fileDone();
            }
        });
}
