#pragma once

#include "TeacherClassroom.h"

#include "cloud/board/BoardListener.h"

#include <QObject>
#include <QPoint>
#include <functional>
#include <memory>

class ImClient;
class SceneBoard;
class TeacherConsole;

// The teacher's board: the whiteboard component on the class's board group, drawn on as a teacher
// draws, with pointer and text input into its render view (which is never shown on a screen). When
// the class's board holds only its blank first page, the teacher brings a lesson file of a few
// pages, so that pages can be turned.
class TeacherBoard : public QObject, public BoardListener {
    Q_OBJECT
public:
    using Done = std::function<void(bool ok)>;
    static inline const QString kLessonFile = QStringLiteral("lesson");
    static constexpr int kLessonPages = 5;

    TeacherBoard(ImClient* client, TeacherClassroom classroom, QString password, TeacherConsole* console,
                 QObject* parent = nullptr);
    ~TeacherBoard() override;

    // Joins the board and replays its history; `done` when the board shows what the class sees.
    void start(Done done);
    // `what`: stroke, shape, text or page.
    void draw(const QString& what, const QString& origin);
    void shutdown();

    void onBoardError(int code, const QString& message) override;
    void onBoardHistorySynced() override;
    void onBoardFileSwitched(const QString& fileId) override;

private:
    void finishStart(bool ok);
    void drag(const QList<QPoint>& path);
    void click(QPoint at);
    bool typeText(const QString& text);

    ImClient* m_client;
    TeacherClassroom m_classroom;
    QString m_password;
    TeacherConsole* m_console;
    std::unique_ptr<SceneBoard> m_board;
    Done m_started;
    int m_drawings = 0;
    int m_texts = 0;
};
