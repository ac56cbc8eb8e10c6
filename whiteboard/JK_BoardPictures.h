#pragma once

#include "core/OutgoingPicture.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

class JK_BoardView;
class QFileDialog;

// The three ways a picture reaches the class board (a screenshot of the main display, a picture
// file, a picture pasted), and the board's picture files. A chosen file that every participant can
// load as it is goes as it is; any other picture is made ready off the GUI thread as a file of its
// own (a unique name in the program's cache folder: PNG, or a JPEG scaled down when that is too
// large), removed once the board has uploaded it or given it up, at the latest with the board view,
// and what a quit left behind at the next start.
class JK_BoardPictures : public QObject {
    Q_OBJECT
public:
    explicit JK_BoardPictures(JK_BoardView* board);
    ~JK_BoardPictures() override;

    // The folder of the board's picture files.
    static QString cacheFolder();

    // Captures the main display into the board's screenshot and offers to save it.
    void screenShot();
    // Puts the picture onto the board (through a picture file made ready on a worker thread); false
    // when it cannot go (no picture, no board, or the teacher has not allowed drawing).
    bool upload(const QImage& image);
    // Asks for a picture file and puts it onto the board; anything that is no picture is refused
    // with a message.
    void chooseUserIcon();
    // The picture on the clipboard onto the board; false when the clipboard holds none or the
    // board takes no picture now.
    bool paste();
    // Hides the program's windows, takes a screenshot into the board and shows them again.
    void screenShotIntoBoard();
    // The board no longer needs the file.
    void release(const QString& path);

    // Picture files of this board view not yet released.
    QSet<QString> pendingFiles() const { return m_pending; }
    // The dialog open now (saving a screenshot or choosing a file), if any.
    QFileDialog* openDialog() const { return m_dialog; }
    // How the main display is captured (tests replace it).
    void setScreenCapture(std::function<QImage()> capture) { m_capture = std::move(capture); }

    // Hidden windows get time to leave the screen before the capture.
    static constexpr int kHiddenBeforeCaptureMs = 300;

private:
    // What every participant can load (the board's download limits).
    static OutgoingPicture::Limits limits();
    // A file of the board's folder with the bytes; safe on any thread.
    static QString writeFile(const QByteArray& bytes, const QString& suffix);
    void place(const OutgoingPicture::Result& picture);
    static QImage captureMainDisplay();
    // A board exists and the teacher allows drawing on it.
    bool boardTakesPictures() const;
    void saveScreenshot(const QImage& image, const QString& path);
    void toast(const QString& text) const;

    JK_BoardView* m_board;
    std::function<QImage()> m_capture;
    QSet<QString> m_pending;
    QPointer<QFileDialog> m_dialog;
};
