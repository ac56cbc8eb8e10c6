#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <functional>

class QWidget;
class GH_TxCos_UpLoad;
class ProgressHud;
class StudentPictureUpload;

// The picture of a child form: the parent picks a jpg, png or jpeg file, the form shows it at once
// and it goes up to the object store as a child's picture. `url` is the address of the last picture
// that arrived there (or the one the form started with); a failed upload keeps it and shows the
// error over the form. A save asks whenSettled() to wait for an upload on its way.
class ChildPicturePicker : public QObject {
    Q_OBJECT
public:
    // `host` takes the progress HUD and the error toasts; `show` puts a picked picture on screen.
    ChildPicturePicker(QWidget* host, std::function<void(const QPixmap&)> show, QObject* parent);

    // The file chooser; a test puts in its own.
    void setFilePicker(std::function<QString()> picker) { m_filePicker = std::move(picker); }

    // Opens the chooser; a file that decodes into a picture is shown and uploaded.
    void pick();
    // The picture of a jpg, png or jpeg file the parent chooses (with `picker` when one is given);
    // a null picture when nothing was chosen or the file is not a picture.
    static QPixmap chooseFile(QWidget* parent, const std::function<QString()>& picker);

    QString url() const { return m_url; }
    // Starts again from the picture at `url`: an upload on its way no longer counts.
    void reset(const QString& url);
    QPixmap selectImage() const { return m_selectImage; }
    bool isUploading() const;
    StudentPictureUpload* upload() const { return m_upload; }
    GH_TxCos_UpLoad* uplaoad() const;

    // Runs `action` at once when no upload is on its way, else when it ended (a progress HUD covers
    // the host meanwhile); `ok` is false when the upload waited for failed.
    void whenSettled(std::function<void(bool ok)> action);

private:
    void finished(const QVariantMap& result);

    QPointer<QWidget> m_host;
    std::function<void(const QPixmap&)> m_show;
    std::function<QString()> m_filePicker;
    QString m_url;
    QPixmap m_selectImage;
    bool m_lastFailed = false;
    StudentPictureUpload* m_upload = nullptr;
    QPointer<ProgressHud> m_waitHud;
};
