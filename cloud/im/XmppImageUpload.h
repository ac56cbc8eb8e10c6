#pragma once

#include "cloud/im/ImImage.h"
#include "cloud/im/ImTypes.h"
#include "cloud/im/XmppUpload.h"

#include <QList>
#include <QObject>
#include <functional>

class ImMessage;

// Uploads the picture of an image message and gives each of its sizes an address: the original and
// the large size are the file itself; the thumbnail, which message lists show, is a small copy
// (ImThumbnail) scaled on a worker thread and uploaded first, or the file itself when it is already
// that small. Receivers that show the list then load only the small copy.
class XmppImageUpload : public QObject {
    Q_OBJECT
public:
    // Called once on the GUI thread: ImCode::Ok with the original, large and thumbnail entries, in
    // this order, or a failure.
    using Done = std::function<void(int code, const QString& description, const QList<ImImage>& images)>;

    explicit XmppImageUpload(XmppUpload* upload, QObject* parent = nullptr);

    // `message` has its picture in `localImagePath` and its stated size in its first entry;
    // `onProgress` follows the file's own upload.
    void upload(const ImMessage& message, ImProgress onProgress, Done done);

private:
    struct Job {
        QString path;
        ImImage original;
        ImImage thumbnail; // no address yet: the original's, once that has one
        ImProgress onProgress;
        Done done;
    };

    // What follows a successful upload, given its address.
    using Step = std::function<void(XmppImageUpload& self, Job& job, const QString& url)>;

    void uploadThumbnail(Job job, const QByteArray& jpeg, QSize size);
    void uploadOriginal(Job job);
    // The upload's answer: `next` while this object lives, and a failure ends the job.
    XmppUpload::Done then(Job job, Step next);

    XmppUpload* m_upload;
};
