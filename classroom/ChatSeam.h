#pragma once

#include <memory>

class JK_LiveWindowController;
class QWidget;

// The live window's one way to the class chat: the chat half of the window (joining the chat
// group, the chat button, the floating chat window's place), the embedded chat panel of layout 4
// and the floating chat window. Everything the chat needs of the window it reads from the window
// handed to make().
class ChatSeam {
public:
    virtual ~ChatSeam() = default;

    static std::unique_ptr<ChatSeam> make(JK_LiveWindowController* window);

    // After the messaging login: joins the class chat group, sets the unread badge and makes the
    // embedded panel (layout 4) or the floating window (closed).
    virtual void initChatVC() = 0;
    // The chat button.
    virtual void messageClick() = 0;
    // Moves the floating chat window beside the stage.
    virtual void resetChatWCFrame() = 0;

    // The embedded panel's view; nullptr until one was made.
    virtual QWidget* panelView() const = 0;
    // Makes the embedded panel (roster, picture viewer, window, conversation) and returns its view;
    // the window places it.
    virtual QWidget* makePanel() = 0;
    virtual void setPanelWidth(double width) = 0;
    virtual void setPanelIsHidden(bool hidden) = 0;

    // The floating chat window; nullptr when there is none.
    virtual QWidget* floatingWindow() const = 0;
    // Takes the floating chat window off the screen.
    virtual void closeFloatingWindow() = 0;
};
