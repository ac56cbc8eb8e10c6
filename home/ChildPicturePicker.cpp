/*
 * Takes a picture file from the chooser to the screen and on to the upload, and remembers the
 * address that comes back. pick() shows the picture before the upload starts, and finished() then
 * records either the new address or the failure. whenSettled() lets a caller hold its own work
 * until that result is known.
 */
#include "home/ChildPicturePicker.h"

#include "core/EMRToast.h"
#include "platform/ImageLoader.h"
#include "platform/PicturesFolder.h"
#include "platform/ProgressHud.h"
#include "signin/StudentPictureUpload.h"

#include <QFileDialog>
#include <QVariantMap>

namespace {

constexpr int kChildPicture = 2; // "fileDirType" of a child's picture

} // namespace

ChildPicturePicker::ChildPicturePicker(QWidget* host, std::function<void(const QPixmap&)> show,
                                       QObject* parent)
    : QObject(parent), m_host(host), m_show(std::move(show)) {
}

QPixmap ChildPicturePicker::chooseFile(QWidget* parent, const std::function<QString()>& picker) {
    const QString path =
        picker ? picker()
               : QFileDialog::getOpenFileName(parent, QStringLiteral("选择头像"), PicturesFolder::path(),
                                              QStringLiteral("图片 (*.jpg *.png *.jpeg)"));
    // A cancelled chooser gives an empty path and so a null picture, on which pick() stops before
    // changing anything.
    return path.isEmpty() ? QPixmap() : ImageLoader::imageFromFile(path);
}

void ChildPicturePicker::pick() {
    const QPixmap picture = chooseFile(m_host, m_filePicker);
    if (picture.isNull()) {
        return;
    }
    m_selectImage = picture;
    // One upload object serves every pick, so finished is connected just once.
    if (!m_upload) {
        m_upload = new StudentPictureUpload(kChildPicture, this);
        connect(m_upload, &StudentPictureUpload::finished, this, &ChildPicturePicker::finished);
    }
    if (m_show) {
        m_show(picture);
    }
    m_upload->start(picture.toImage(), m_host);
}

void ChildPicturePicker::finished(const QVariantMap& result) {
    // Any type but "0", a missing one included, counts as a failure and leaves m_url as it was.
    m_lastFailed = result.value(QStringLiteral("type")).toString() != QLatin1String("0");
    if (!m_lastFailed) {
        m_url = result.value(QStringLiteral("imageUrl")).toString();
    } else if (m_host) {
        EMRToast::Show(result.value(QStringLiteral("message")).toString(), m_host->window());
    }
}

void ChildPicturePicker::reset(const QString& url) {
    if (m_upload) {
        m_upload->reset();
    }
    m_url = url;
    m_selectImage = QPixmap();
    m_lastFailed = false;
}

bool ChildPicturePicker::isUploading() const {
    return m_upload && m_upload->state() == StudentPictureUpload::State::Uploading;
}

GH_TxCos_UpLoad* ChildPicturePicker::uplaoad() const {
    return m_upload ? m_upload->uplaoad() : nullptr;
}

void ChildPicturePicker::whenSettled(std::function<void(bool ok)> action) {
    if (!isUploading()) {
        // With nothing under way the answer is true even after an earlier failed upload; m_url
        // still holds the previous address.
        action(true);
        return;
    }
    if (!m_waitHud && m_host) {
        m_waitHud = ProgressHud::showHUDAddedTo(m_host, QStringLiteral("上传中"));
    }
    QPointer<ChildPicturePicker> self(this);
    m_upload->whenSettled([self, action] {
        if (self && self->m_waitHud) {
            self->m_waitHud->hideAndRemove();
        }
        // Relies on finished() having set m_lastFailed for this upload by now.
        action(self && !self->m_lastFailed);
    });
}
