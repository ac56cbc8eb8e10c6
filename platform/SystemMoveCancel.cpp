/*
 * Sends the window manager a single X11 client message, and returns without sending when there is
 * no X11 connection, no native window or no reply for the atom.
 */
#include "platform/SystemMoveCancel.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

void SystemMoveCancel::cancel(QWidget* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // Testing windowHandle() first matters because winId() below would otherwise create a native
    // window just to name it.
    if (!connection || !window || !window->windowHandle()) {
        return;
    }
    constexpr char kMoveResize[] = "_NET_WM_MOVERESIZE";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(kMoveResize)), kMoveResize), nullptr);
    if (!atom) {
        return;
    }
    const xcb_atom_t moveResize = atom->atom;
    free(atom);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) {
        return;
    }
    xcb_client_message_event_t message;
    // The pointer coordinates in data32[0] and [1] stay zero; a cancel does not need them.
    std::memset(&message, 0, sizeof(message));
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = moveResize;
    message.data.data32[2] = 11; // _NET_WM_MOVERESIZE_CANCEL
    message.data.data32[3] = XCB_BUTTON_INDEX_1;
    message.data.data32[4] = 1; // a normal application
    // Goes to the root window with the substructure masks, where a window manager listens, while
    // message.window names the window being moved.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers requests, so without the flush the cancel could wait for later traffic.
    xcb_flush(connection);
}
