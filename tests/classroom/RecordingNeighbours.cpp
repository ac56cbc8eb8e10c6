/*
 * Plays the stage and the board for the live window: two seam implementations, each owning a plain
 * QWidget as its view, that write what they are told into one shared SeamRecord. Setters append a
 * text line to the record's calls, stage and board in a single list, so that a test can check the
 * order across both; callbacks and the board's roster are stored as values instead. The test then
 * runs the stored callbacks to act as the neighbour. recordingNeighbours() packs two factories
 * that share ownership of the record, so it can still be read after the stage and board are gone.
 */
#include "RecordingNeighbours.h"

namespace {

using Record = std::shared_ptr<SeamRecord>;

QString flag(bool b) {
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

class RecordingStage : public StageSeam {
public:
    // r is moved into m_r before the body runs, so the body has to go through m_r. The view starts
    // without a parent, and the destructor deletes it.
    RecordingStage(Record r, const QRect& frame, qint64 type) : m_r(std::move(r)), m_view(new QWidget) {
        m_view->setObjectName(QStringLiteral("recordedStage"));
        m_view->setGeometry(frame);
        m_r->stageView = m_view;
        m_r->calls << QStringLiteral("stage make %1").arg(type);
    }
    ~RecordingStage() override {
        m_r->calls << QStringLiteral("stage destroyed");
        // The QPointer turns null when a parent widget has already deleted the view, so the view
        // is not deleted twice.
        delete m_view.data();
    }
    QWidget* view() const override { return m_view; }
    void setStudentListArray(const JKHomeCourseStudentList& roster) override {
        m_r->calls << QStringLiteral("stage setStudentListArray %1").arg(roster.size());
    }
    void setModel(const JK_LiveModelPtr& model) override {
        m_r->calls << QStringLiteral("stage setModel %1").arg(model ? model->roomID() : -1);
    }
    void setImModel(const JK_ImControlModel& c) override {
        // With an empty state the line would end in a blank. trimmed() removes it, so a test can
        // compare with the type alone, as in "stage setImModel layoutMode".
        m_r->calls << QStringLiteral("stage setImModel %1 %2").arg(c.type(), c.state()).trimmed();
    }
    void changeUI() override { m_r->calls << QStringLiteral("stage changeUI"); }
    void setNStudentId(const QString& id) override {
        m_r->calls << QStringLiteral("stage setNStudentId %1").arg(id).trimmed();
    }
    void setOpenRapidMode(bool open) override {
        m_r->calls << QStringLiteral("stage setOpenRapidMode ") + flag(open);
    }
    void setIsMaxSize(bool v) override { m_r->calls << QStringLiteral("stage setIsMaxSize ") + flag(v); }
    void setIsWidthMax(bool v) override { m_r->calls << QStringLiteral("stage setIsWidthMax ") + flag(v); }
    void setBackWindow(QWidget*) override { m_r->calls << QStringLiteral("stage setBackWindow"); }
    // Leaves no line in calls. The test runs the record's back() itself, and a later call replaces
    // the stored callback.
    void setBackBlock(std::function<void()> b) override { m_r->back = std::move(b); }
    void setNetWorkCheckBlock(std::function<void(const QString&)> b) override { m_r->network = std::move(b); }
    void setScreenShareBolck(std::function<void(bool, const QString&)> b) override {
        m_r->share = std::move(b);
    }
    void setTeacherLeaveBlock(std::function<void(bool)> b) override { m_r->teacherLeave = std::move(b); }
    void stopTeacherCountdown() override { m_r->calls << QStringLiteral("stage stopTeacherCountdown"); }
    void startSelfScreenShare() override { m_r->calls << QStringLiteral("stage startSelfScreenShare"); }

private:
    Record m_r;
    QPointer<QWidget> m_view;
};

class RecordingBoard : public BoardSeam {
public:
    explicit RecordingBoard(Record r) : m_r(std::move(r)), m_view(new QWidget) {
        m_view->setObjectName(QStringLiteral("recordedBoard"));
        m_r->boardView = m_view;
        m_r->calls << QStringLiteral("board make");
    }
    ~RecordingBoard() override { delete m_view.data(); }
    QWidget* view() const override { return m_view; }
    void setWindowController(JK_LiveWindowController*) override {
        m_r->calls << QStringLiteral("board setWindowController");
    }
    void setRemoveChatBlock(std::function<void()> b) override { m_r->removeChat = std::move(b); }
    void setModel(const JK_LiveModelPtr&) override { m_r->calls << QStringLiteral("board setModel"); }
    void setStudentListArray(const JKHomeCourseStudentList& roster) override {
        m_r->boardRoster.clear();
        for (const auto& entry : roster) {
            m_r->boardRoster.append(entry->studentID());
        }
    }
    void setIsInitBoard(bool v) override {
        m_r->calls << QStringLiteral("board setIsInitBoard ") + flag(v);
        // Set whichever value v has: from here hasBoardController() is true, until
        // releaseBoardController() ends it.
        m_r->boardController = true;
    }
    void setUIType(qint64 v) override { m_r->calls << QStringLiteral("board setUIType %1").arg(v); }
    void setIsDrawEnable(bool v) override {
        m_r->calls << QStringLiteral("board setIsDrawEnable ") + flag(v);
    }
    void setBrushPointIfOpen(bool v) override {
        m_r->calls << QStringLiteral("board setBrushPointIfOpen ") + flag(v);
    }
    void setCurrentBoardScale(double v) override {
        m_r->calls << QStringLiteral("board setCurrentBoardScale %1").arg(v);
    }
    void setIsMaxSize(bool v) override { m_r->calls << QStringLiteral("board setIsMaxSize ") + flag(v); }
    void setAlertWC(JK_AlertWindowController* a) override {
        m_r->calls << QStringLiteral("board setAlertWC ") + flag(a != nullptr);
    }
    // A test sets boardScale in the record beforehand. With 150 there, this answers 0 at first,
    // 150 after setIsInitBoard() and 0 again after releaseBoardController().
    int currentBoardScale() const override { return m_r->boardController ? m_r->boardScale : 0; }
    void setBoardDrawingAllowed(bool v) override { m_r->calls << QStringLiteral("board drawing ") + flag(v); }
    bool hasBoardController() const override { return m_r->boardController; }
    void releaseBoardController() override {
        m_r->calls << QStringLiteral("board releaseBoardController");
        m_r->boardController = false;
    }

private:
    Record m_r;
    QPointer<QWidget> m_view;
};

} // namespace

// The prefix leaves out the arguments: "board setIsDrawEnable" counts the lines ending in 0 and in
// 1 alike.
int SeamRecord::count(const QString& prefix) const {
    return int(
        std::count_if(calls.cbegin(), calls.cend(), [&](const QString& c) { return c.startsWith(prefix); }));
}

QStringList SeamRecord::with(const QString& prefix) const {
    QStringList list;
    for (const QString& c : calls) {
        if (c.startsWith(prefix)) {
            list << c;
        }
    }
    return list;
}

// Each factory call makes a new object that writes into the same record. After a second stage,
// stageView points to the newer view while calls goes on from the first.
LiveNeighbours recordingNeighbours(const std::shared_ptr<SeamRecord>& record) {
    LiveNeighbours n;
    n.makeStage = [record](const QRect& frame, qint64 type) {
        return std::make_unique<RecordingStage>(record, frame, type);
    };
    n.makeBoard = [record] { return std::make_unique<RecordingBoard>(record); };
    return n;
}
