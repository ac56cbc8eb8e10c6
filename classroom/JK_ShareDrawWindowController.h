#pragma once

#include "cloud/board/BoardListener.h"
#include "core/BaseWindowController.h"
#include "core/JK_LiveModel.h"

#include <QPointer>
#include <memory>
#include <optional>

class BoardController;
class BoardFactory;

// The drawing overlay of the own screen share: a transparent window over the shared region of the
// screen that lets every mouse event through and shows a whiteboard of its own, on which only the
// others draw. Its board lives in a room of the student's own ("1" followed by the user id), so the
// teacher's client finds it from the user id alone. The live window opens it when the share starts
// and closes it (for good) when the share stops or the class is left. The window manager's close of
// it does not close it: it asks to end the share (closeRequested), as the share bar's stop button.
class JK_ShareDrawWindowController : public BaseWindowController, public BoardListener {
    Q_OBJECT
public:
    explicit JK_ShareDrawWindowController(QObject* parent = nullptr);
    ~JK_ShareDrawWindowController() override;

    const JK_LiveModelPtr& model() const { return m_model; }
    // Before the window is first used: loading the window makes the board from the class.
    void setModel(const JK_LiveModelPtr& model) { m_model = model; }
    // What makes the board (by default a board synchronised through the class's messaging client).
    void setBoardFactory(std::shared_ptr<BoardFactory> factory) { m_factory = std::move(factory); }

    BoardController* boardController() const { return m_boardController.get(); }
    QWidget* boardView() const { return m_boardView; }

    // The board's room for a user id: "1" followed by the id, read as a decimal number; nothing for
    // an id that is not all digits or whose number does not fit in 32 bits.
    static std::optional<quint32> roomNumber(const QString& userId);
    // Where the overlay's pictures come from: the service's file host.
    static QString fileHost();

    void setUpUI();
    void configBoardView();
    void creatBoar(const QString& appId, const QString& userId, const QString& userSig, qint32 roomId);
    // "wholeSharingEnd": the board's content is erased (nothing without a board).
    void clear();
    // The live window closes the overlay: the board's listener goes, the board shuts down, the
    // window closes.
    void closeOverlay();

    void onBoardReady() override;
    void onBoardSyncData(const QByteArray& data) override;
    void onBoardHistorySynced() override {}

signals:
    // The window manager asked the overlay to close.
    void closeRequested();

protected:
    BaseWindow* makeWindow() override;
    void windowDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFrame();

    JK_LiveModelPtr m_model;
    std::shared_ptr<BoardFactory> m_factory;
    std::unique_ptr<BoardController> m_boardController;
    QPointer<QWidget> m_boardView;
};
