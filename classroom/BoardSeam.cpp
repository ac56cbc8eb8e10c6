#include "classroom/BoardSeam.h"

#include <QPointer>
#include <QWidget>

namespace {

// Until the board view is wired in: a plain area where the board will be.
class WaitingBoard : public BoardSeam {
public:
    WaitingBoard() : m_view(new QWidget) {
        m_view->setObjectName(QStringLiteral("board"));
        m_view->setAttribute(Qt::WA_StyledBackground);
        m_view->setStyleSheet(QStringLiteral("QWidget#board { background: #FFFFFF; }"));
    }
    ~WaitingBoard() override { delete m_view.data(); }

    QWidget* view() const override { return m_view; }
    void setWindowController(JK_LiveWindowController*) override {}
    void setRemoveChatBlock(std::function<void()>) override {}
    void setModel(const JK_LiveModelPtr&) override {}
    void setIsInitBoard(bool) override {}
    void setUIType(qint64) override {}
    void setIsDrawEnable(bool) override {}
    void setBrushPointIfOpen(bool) override {}
    void setCurrentBoardScale(double) override {}
    void setIsMaxSize(bool) override {}
    void setAlertWC(JK_AlertWindowController*) override {}
    int currentBoardScale() const override { return 0; }
    void setBoardDrawingAllowed(bool) override {}
    bool hasBoardController() const override { return false; }
    void releaseBoardController() override {}

private:
    QPointer<QWidget> m_view;
};

} // namespace

std::unique_ptr<BoardSeam> BoardSeam::make() {
    return std::make_unique<WaitingBoard>();
}
