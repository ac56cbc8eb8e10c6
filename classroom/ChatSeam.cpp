#include "classroom/ChatSeam.h"

namespace {

// Until the chat is wired in: no chat group, no panel, no window.
class WaitingChat : public ChatSeam {
public:
    void initChatVC() override {}
    void messageClick() override {}
    void resetChatWCFrame() override {}
    QWidget* panelView() const override { return nullptr; }
    QWidget* makePanel() override { return nullptr; }
    void setPanelWidth(double) override {}
    void setPanelIsHidden(bool) override {}
    QWidget* floatingWindow() const override { return nullptr; }
    void closeFloatingWindow() override {}
};

} // namespace

std::unique_ptr<ChatSeam> ChatSeam::make(JK_LiveWindowController* window) {
    Q_UNUSED(window)
    return std::make_unique<WaitingChat>();
}
