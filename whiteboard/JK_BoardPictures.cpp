/*
 * Brings pictures from the screen, a file or the clipboard onto the board. Images and chosen files
 * are prepared by OutgoingPicture and meet again in place(), which reports a failure or hands the
 * file to the board. Files written for the board are recorded in m_pending until release() or the
 * destructor deletes them. Drawing permission can change while a picture is being prepared, so
 * place() checks it again.
 */
#include "whiteboard/JK_BoardPictures.h"

#include "cloud/board/BoardController.h"
#include "cloud/board/BoardPictureLoader.h"
#include "core/EMRToast.h"
#include "platform/PicturesFolder.h"
#include "platform/PrivateFiles.h"
#include "whiteboard/JK_BoardView.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QMimeData>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

// The board view is the QObject parent, so this object goes with it and m_board needs no null
// check.
JK_BoardPictures::JK_BoardPictures(JK_BoardView* board)
    : QObject(board), m_board(board), m_capture(&JK_BoardPictures::captureMainDisplay) {
}

JK_BoardPictures::~JK_BoardPictures() {
    for (const QString& path : std::as_const(m_pending)) {
        QFile::remove(path);
    }
}

QString JK_BoardPictures::cacheFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/board-pictures");
}

QImage JK_BoardPictures::captureMainDisplay() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

void JK_BoardPictures::toast(const QString& text) const {
    EMRToast::Show(text, m_board->window());
}

bool JK_BoardPictures::boardTakesPictures() const {
    const BoardController* board = m_board->boardController();
    return board && board->isDrawingAllowed();
}

OutgoingPicture::Limits JK_BoardPictures::limits() {
    return {BoardPictureLoader::kMaxBytes, BoardPictureLoader::kMaxSide};
}

// Returns an empty path on failure. It runs on a worker thread as the writer given to
// OutgoingPicture, so it must not touch members or widgets.
QString JK_BoardPictures::writeFile(const QByteArray& bytes, const QString& suffix) {
    if (!PrivateFiles::ensureFolder(cacheFolder())) {
        return QString();
    }
    QTemporaryFile file(cacheFolder() + QStringLiteral("/XXXXXXXX.") + suffix);
    // The file has to outlive this object, which is why the failure path below removes it by hand.
    file.setAutoRemove(false);
    // The flush brings a write error, such as a full disk, to light before the path is handed out.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        return QString();
    }
    file.close();
    return file.fileName();
}

// True means only that preparation has begun; later failures show up as messages from place().
// Image and limits are captured by value because the work runs on another thread.
bool JK_BoardPictures::upload(const QImage& image) {
    if (image.isNull() || !boardTakesPictures()) {
        return false;
    }
    const OutgoingPicture::Limits fit = limits();
    OutgoingPicture::prepare([image, fit] { return OutgoingPicture::fromImage(image, fit, &writeFile); },
                             this, [this](const OutgoingPicture::Result& picture) { place(picture); });
    return true;
}

void JK_BoardPictures::place(const OutgoingPicture::Result& picture) {
    switch (picture.outcome) {
    case OutgoingPicture::Outcome::Ready:
        break;
    case OutgoingPicture::Outcome::NotAPicture:
        toast(QStringLiteral("请选择图片文件"));
        return;
    case OutgoingPicture::Outcome::TooLarge:
        toast(QStringLiteral("图片文件过大"));
        return;
    case OutgoingPicture::Outcome::WriteFailed:
        toast(QStringLiteral("图片保存失败"));
        return;
    }
    BoardController* board = m_board->boardController();
    if (!board || !board->isDrawingAllowed()) {
        if (picture.written) {
            QFile::remove(picture.path); // no board to take it, or drawing was withdrawn meanwhile
        }
        return;
    }
    // Only files made here are the board's to give back; a chosen file stays where it is.
    if (picture.written) {
        // Recorded before the insert call, so that a release arriving during that call already
        // finds the path.
        m_pending.insert(picture.path);
    }
    board->insertImageFile(picture.path, 1);
}

// Only paths in m_pending are deleted, so a user's own chosen file or a repeated release has no
// effect.
void JK_BoardPictures::release(const QString& path) {
    if (m_pending.remove(path)) {
        QFile::remove(path);
    }
}

void JK_BoardPictures::screenShot() {
    const QImage image = m_capture ? m_capture() : QImage();
    // Set even when the capture failed, so an older screenshot cannot be mistaken for this one.
    m_board->setScreenshotImage(image);
    if (image.isNull()) {
        toast(QStringLiteral("截图失败"));
        return;
    }
    // Seconds times 1000, so the name looks like milliseconds but always ends in 000.
    const QString name = QStringLiteral("%1.png").arg(QDateTime::currentSecsSinceEpoch() * 1000);
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!QFileInfo(desktop).isDir()) {
        desktop = QDir::homePath();
    }
    auto* dialog = new QFileDialog(m_board->window(), QStringLiteral("保存图片"), desktop);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setLabelText(QFileDialog::LookIn, QStringLiteral("选择图片保存地址"));
    dialog->setNameFilters({QStringLiteral("图片 (*.png *.jpg)"), QStringLiteral("所有文件 (*)")});
    dialog->selectFile(name);
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog deletes itself on closing, and the QPointer then becomes null.
    m_dialog = dialog;
    // The lambda holds its own copy of the image, so a later capture does not change what this
    // dialog saves. Cancelling emits no signal and writes nothing.
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, image](const QString& path) { saveScreenshot(image, path); });
    dialog->open();
}

void JK_BoardPictures::saveScreenshot(const QImage& image, const QString& chosen) {
    // Written in the format the name says; a name without a known picture suffix gets ".png".
    QString path = chosen;
    QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format == "jpeg") {
        format = "jpg";
    }
    // "shot" becomes "shot.png" and "shot.v2" becomes "shot.v2.png", while "shot.jpeg" keeps its
    // name and is written as JPEG.
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format)) {
        path += QStringLiteral(".png");
        format = "png";
    }
    // QSaveFile replaces the target only on commit, so a failed save leaves an existing file as it
    // was. The clipboard is touched only after that.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, format.constData()) || !file.commit()) {
        toast(QStringLiteral("图片保存失败"));
        return;
    }
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setImage(image);
    toast(QStringLiteral("截图已复制到桌面"));
}

// Does not ask for drawing permission before opening the dialog; place() checks it once the
// picture is ready. The name filter only narrows the list, and the decision whether a file is a
// picture falls in OutgoingPicture::fromFile().
void JK_BoardPictures::chooseUserIcon() {
    auto* dialog = new QFileDialog(m_board->window(), QStringLiteral("选择图片"), PicturesFolder::path());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile); // files only
    dialog->setNameFilter(QStringLiteral("图片 (*.jpg *.png *.jpeg)"));
    dialog->setWindowModality(Qt::WindowModal);
    m_dialog = dialog;
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        const OutgoingPicture::Limits fit = limits();
        OutgoingPicture::prepare([path, fit] { return OutgoingPicture::fromFile(path, fit, &writeFile); },
                                 this, [this](const OutgoingPicture::Result& picture) { place(picture); });
    });
    dialog->open();
}

bool JK_BoardPictures::paste() {
    if (!boardTakesPictures()) {
        return false; // the teacher has not allowed drawing
    }
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage()) {
        return false;
    }
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull()) {
        return false;
    }
    // The pasted picture also replaces the board's current screenshot.
    m_board->setScreenshotImage(image);
    return upload(image);
}

void JK_BoardPictures::screenShotIntoBoard() {
    // Only windows visible now are remembered, so those already hidden stay hidden afterwards.
    // QPointer covers a window destroyed during the wait.
    QList<QPointer<QWidget>> hidden;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip) {
            hidden.append(window);
            window->hide();
        }
    }
    // hide() does not clear the screen at once, so the capture waits without blocking the event
    // loop.
    QTimer::singleShot(kHiddenBeforeCaptureMs, this, [this, hidden] {
        m_board->screenShot();
        m_board->uploadImageToBoard();
        // The windows return on a later pass of the event loop, after both board calls have
        // finished.
        QTimer::singleShot(0, this, [hidden] {
            for (const QPointer<QWidget>& window : hidden) {
                if (window) {
                    window->show();
                }
            }
        });
    });
}
