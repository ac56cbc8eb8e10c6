/*
 * Uploads the picture of an image message, preceded by a smaller JPEG copy when the picture is too
 * large to serve as its own thumbnail, and reports the image entries with their URLs. The copy is
 * made on a pool thread; control then returns to the application's thread for uploadThumbnail()
 * and uploadOriginal(). A Job passes by value from step to step with the path, entries and
 * callbacks, and then() links the steps so that a failed upload ends the job.
 */
#include "cloud/im/XmppImageUpload.h"

#include "cloud/im/ImCode.h"
#include "cloud/im/ImLog.h"
#include "cloud/im/ImMessage.h"
#include "cloud/im/ImThumbnail.h"
#include "cloud/im/XmppUpload.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

XmppImageUpload::XmppImageUpload(XmppUpload* upload, QObject* parent) : QObject(parent), m_upload(upload) {
}

void XmppImageUpload::upload(const ImMessage& message, ImProgress onProgress, Done done) {
    if (message.images.isEmpty()) {
        done(ImCode::InvalidImage, QStringLiteral("image message without its sizes"), {});
        return;
    }
    Job job;
    job.path = message.localImagePath;
    job.original = message.images.value(0);
    job.original.kind = ImImage::Kind::Original;
    // Starts as a copy of the original, so that without a smaller copy its measures already fit
    // the picture it will point to.
    job.thumbnail = job.original;
    job.thumbnail.kind = ImImage::Kind::Thumbnail;
    job.onProgress = std::move(onProgress);
    job.done = std::move(done);
    if (!ImThumbnail::isNeeded(QSize(job.original.width, job.original.height))) {
        uploadOriginal(std::move(job));
        return;
    }
    // The pool thread only carries this pointer along; it is tested in the application's thread,
    // as the uploader may be gone by then.
    const QPointer<XmppImageUpload> self(this);
    QThreadPool::globalInstance()->start([self, job = std::move(job)] {
        const ImThumbnail::Result thumbnail = ImThumbnail::make(job.path);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            return;
        }
        // Queued on the application object because the uploader may no longer exist to receive the
        // call.
        QMetaObject::invokeMethod(
            app,
            [self, job, thumbnail] {
                if (self) {
                    self->uploadThumbnail(job, thumbnail.jpeg, thumbnail.size);
                }
            },
            Qt::QueuedConnection);
    });
}

// Empty data means no copy could be made. That does not fail the message: the original is uploaded
// and stands in for the thumbnail.
void XmppImageUpload::uploadThumbnail(Job job, const QByteArray& jpeg, QSize size) {
    if (jpeg.isEmpty()) {
        qCWarning(lcIm) << "no small copy of" << job.path << "could be made; lists show the picture itself";
        uploadOriginal(std::move(job));
        return;
    }
    job.thumbnail.width = size.width();
    job.thumbnail.height = size.height();
    job.thumbnail.size = jpeg.size();
    // No progress callback here, so the caller's percentages cover the original alone.
    m_upload->uploadData(jpeg, QStringLiteral("image/jpeg"), {},
                         then(std::move(job), [](XmppImageUpload& self, Job& job, const QString& url) {
                             job.thumbnail.url = url;
                             self.uploadOriginal(std::move(job));
                         }));
}

void XmppImageUpload::uploadOriginal(Job job) {
    // Both are taken out before the call below: the order in which arguments are evaluated is not
    // fixed, and job is moved into one of them.
    const QString path = job.path;
    const ImProgress onProgress = std::move(job.onProgress);
    m_upload->upload(path, onProgress,
                     then(std::move(job), [](XmppImageUpload&, Job& job, const QString& url) {
                         job.original.url = url;
                         // Large is not a separate upload; it shares the original's URL and
                         // measures.
                         ImImage large = job.original;
                         large.kind = ImImage::Kind::Large;
                         if (job.thumbnail.url.isEmpty()) {
                             job.thumbnail.url = url; // the picture is as small as a copy would be
                         }
                         job.done(ImCode::Ok, QString(), {job.original, large, job.thumbnail});
                     }));
}

// On failure `done` gets the upload's code and no images, and the next step is not run. If the
// uploader is gone, neither happens. The lambda is mutable because the step changes the job or
// moves it on, so it serves for one call.
XmppUpload::Done XmppImageUpload::then(Job job, Step next) {
    const QPointer<XmppImageUpload> self(this);
    return [self, job = std::move(job), next = std::move(next)](int code, const QString& description,
                                                                const QString& url) mutable {
        if (!self) {
            return;
        }
        if (code != ImCode::Ok) {
            job.done(code, description, {});
            return;
        }
        next(*self, job, url);
    };
}
