/*
 * Connects the live window to the whiteboard through the BoardSeam interface, so the window needs
 * no knowledge of the board view class. ClassBoard creates the view at construction and forwards
 * the setters to it, while zoom, drawing permission and shutdown go to the controller the view
 * currently holds. That controller is fetched anew for each call, because it may not exist yet or
 * may already have been released.
 */
#include "classroom/BoardSeam.h"

#include "classroom/JK_LiveWindowController.h"
#include "cloud/board/BoardController.h"
#include "whiteboard/JK_BoardView.h"

#include <QPointer>

namespace {

// The class board: every call goes to the JK_BoardView it made, the whiteboard's own calls to the
// board view's controller.
class ClassBoard : public BoardSeam {
public:
    ClassBoard() : m_board(new JK_BoardView) {}
    // The controller is released first, while the view it has as a listener still exists. If the
    // view was already destroyed elsewhere, for instance by a parent widget, the guarded pointer
    // is null and the delete has no effect.
    ~ClassBoard() override {
        releaseBoardController();
        delete m_board.data();
    }

    QWidget* view() const override { return m_board; }
    void setWindowController(JK_LiveWindowController* window) override {
        m_board->setWindowController(window);
    }
    void setRemoveChatBlock(std::function<void()> block) override {
        m_board->setRemoveChatBlock(std::move(block));
    }
    void setModel(const JK_LiveModelPtr& model) override { m_board->setModel(model); }
    void setStudentListArray(const JKHomeCourseStudentList& roster) override {
        m_board->setStudentListArray(roster);
    }
    void setIsInitBoard(bool init) override { m_board->setIsInitBoard(init); }
    void setUIType(qint64 layoutValue) override { m_board->setUIType(layoutValue); }
    void setIsDrawEnable(bool enable) override { m_board->setIsDrawEnable(enable); }
    void setBrushPointIfOpen(bool open) override { m_board->setBrushPointIfOpen(open); }
    void setCurrentBoardScale(double percent) override { m_board->setCurrentBoardScale(percent); }
    void setIsMaxSize(bool isMaxSize) override { m_board->setIsMaxSize(isMaxSize); }
    void setAlertWC(JK_AlertWindowController* alert) override { m_board->setAlertWC(alert); }

    int currentBoardScale() const override {
        BoardController* board = controller();
        return board ? board->zoomPercent() : 0;
    }
    void setBoardDrawingAllowed(bool allowed) override {
        if (BoardController* board = controller()) {
            board->setDrawingAllowed(allowed);
        }
    }
    bool hasBoardController() const override { return controller() != nullptr; }
    void releaseBoardController() override {
        BoardController* board = controller();
        if (!board) {
            return;
        }
        // The listener is withdrawn before the shutdown, so the view is no longer registered while
        // the whiteboard stops. The view's pointer is cleared last, which makes
        // hasBoardController() turn false.
        board->removeBoardListener(m_board);
        board->shutdown();
        m_board->setBoardController(nullptr);
    }

private:
    BoardController* controller() const { return m_board ? m_board->boardController() : nullptr; }

    QPointer<JK_BoardView> m_board;
};

} // namespace

std::unique_ptr<BoardSeam> BoardSeam::make() {
    return std::make_unique<ClassBoard>();
}
