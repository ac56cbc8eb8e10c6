/*
 * Asks the X server about windows and sends it artificial input, over xcb. Each call that needs
 * the server opens a Connection of its own, apart from Qt's, and closes it on return. Queries read
 * properties on the root window and on client windows; input goes through the XTEST extension and
 * ends in a round trip. That shows that the server has handled the events, not that the program
 * under test has, so its event loop still has to run before a test looks at the effect. Without a
 * display the queries come back empty or zero and the input calls return false.
 */
#include "X11Desktop.h"

#include <QByteArray>
#include <QStringList>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;

    Connection() {
        int screenNumber = 0;
        // xcb_connect() returns an object even when it fails. The error shows only through
        // xcb_connection_has_error(), and the object must still be given to xcb_disconnect().
        c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(c)) {
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // Moves on to the screen that the display name selects: for ":0.1" screenNumber is 1 and
        // the iterator advances once.
        for (int i = 0; i < screenNumber && it.rem; ++i) {
            xcb_screen_next(&it);
        }
        root = it.rem ? it.data->root : 0;
    }
    ~Connection() {
        if (c) {
            xcb_disconnect(c);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool ok() const { return c && !xcb_connection_has_error(c) && root; }

    xcb_atom_t atom(const char* name) const {
        // The 1 asks for an existing atom only, so a name that nobody has registered gives
        // XCB_ATOM_NONE and is not created by the query.
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 1, uint16_t(strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(c, cookie, nullptr), &free);
        return reply ? reply->atom : XCB_ATOM_NONE;
    }

    // The property's 32-bit items (windows, cardinals); empty when it is not there.
    QList<quint32> items(xcb_window_t window, const char* property, xcb_atom_t type) const {
        QList<quint32> list;
        const xcb_atom_t name = atom(property);
        if (name == XCB_ATOM_NONE) {
            return list;
        }
        // The length is counted in 32-bit units, so at most 4096 items are read.
        const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, window, name, type, 0, 4096);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(c, cookie, nullptr), &free);
        // A property that is not there is answered with format 0, so this covers it as well as
        // items of another size.
        if (!reply || reply->format != 32) {
            return list;
        }
        const auto* values = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
        // The length is in bytes: 16 bytes are 4 items.
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        for (int i = 0; i < count; ++i) {
            list.append(values[i]);
        }
        return list;
    }

    QString text(xcb_window_t window, const char* property) const {
        const xcb_atom_t name = atom(property);
        if (name == XCB_ATOM_NONE) {
            return QString();
        }
        // Accepts any type, because titles are stored both as UTF8_STRING and as STRING. The limit
        // of 1024 units is 4096 bytes.
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(c, cookie, nullptr), &free);
        if (!reply || reply->format != 8) {
            return QString();
        }
        // The length is passed along because property data has no terminating null.
        return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                 xcb_get_property_value_length(reply.get()));
    }

    QString title(xcb_window_t window) const {
        // _NET_WM_NAME is defined as UTF-8 and so is preferred; WM_NAME is the older property that
        // serves when it is missing or empty.
        const QString name = text(window, "_NET_WM_NAME");
        return name.isEmpty() ? text(window, "WM_NAME") : name;
    }
};

} // namespace

QString X11Desktop::windowManagerName() {
    const Connection x;
    if (!x.ok()) {
        return QString();
    }
    const QList<quint32> check = x.items(x.root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    if (check.isEmpty() || check.first() == 0) {
        return QString();
    }
    // A live manager's check window names itself; a stale one (the manager is gone) does not.
    const QList<quint32> self = x.items(check.first(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    if (self.isEmpty() || self.first() != check.first()) {
        return QString();
    }
    const QString name = x.title(check.first());
    // The placeholder keeps an empty result for one meaning: no live window manager was found.
    return name.isEmpty() ? QStringLiteral("(unnamed)") : name;
}

// The window manager lists its windows from bottom to top, which isAbove() relies on.
QList<quint32> X11Desktop::stacking() {
    const Connection x;
    return x.ok() ? x.items(x.root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW) : QList<quint32>();
}

quint32 X11Desktop::activeWindow() {
    const Connection x;
    if (!x.ok()) {
        return 0;
    }
    const QList<quint32> active = x.items(x.root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return active.isEmpty() ? 0 : active.first();
}

quint32 X11Desktop::windowId(const QWidget* widget) {
    // internalWinId() gives 0 for a window without a native one, where winId() would create it as
    // a side effect.
    return widget ? quint32(widget->window()->internalWinId()) : 0;
}

bool X11Desktop::isAbove(const QWidget* upper, const QWidget* lower) {
    const quint32 up = windowId(upper);
    const quint32 down = windowId(lower);
    const QList<quint32> list = stacking();
    const qsizetype u = list.indexOf(up);
    const qsizetype d = list.indexOf(down);
    // A higher index is nearer the top: in a list of 0x10, 0x20, 0x30 the window 0x30 (index 2) is
    // above 0x10 (index 0). A null widget or a window that is not listed gives false.
    return up && down && u >= 0 && d >= 0 && u > d;
}

bool X11Desktop::isActive(const QWidget* widget) {
    const quint32 id = windowId(widget);
    return id && activeWindow() == id;
}

bool X11Desktop::isOnTopAndActive(const QWidget* widget, const QWidget* parent) {
    return isAbove(widget, parent) && isActive(widget);
}

namespace {

bool hasTestExtension(const Connection& x) {
    // This reply is cached and owned by xcb, so unlike the other replies it must not be freed.
    const xcb_query_extension_reply_t* test = xcb_get_extension_data(x.c, &xcb_test_id);
    return test && test->present;
}

void fakeInput(const Connection& x, uint8_t type, uint8_t detail, const QPoint& at = QPoint()) {
    // The position matters for motion events only. `detail` is the button or key code, and for
    // motion 0 means that the position is absolute.
    xcb_test_fake_input(x.c, type, detail, XCB_CURRENT_TIME, x.root, int16_t(at.x()), int16_t(at.y()), 0);
}

// A round trip: the server has made the events asked for before it answers.
bool sync(const Connection& x) {
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> reply(
        xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr), &free);
    return reply != nullptr;
}

} // namespace

bool X11Desktop::click(const QPoint& global) {
    const Connection x;
    if (!x.ok() || !hasTestExtension(x)) {
        return false;
    }
    // The motion must come first, since press and release take effect wherever the pointer is.
    fakeInput(x, XCB_MOTION_NOTIFY, 0, global);
    fakeInput(x, XCB_BUTTON_PRESS, 1);
    fakeInput(x, XCB_BUTTON_RELEASE, 1);
    return sync(x);
}

bool X11Desktop::moveTo(const QPoint& global) {
    const Connection x;
    if (!x.ok() || !hasTestExtension(x)) {
        return false;
    }
    fakeInput(x, XCB_MOTION_NOTIFY, 0, global);
    return sync(x);
}

namespace {

// The key code that gives `keysym` without a modifier (the first column of the keyboard mapping).
xcb_keycode_t keycodeOf(const Connection& x, quint32 keysym) {
    const xcb_setup_t* setup = xcb_get_setup(x.c);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&free)> mapping(
        xcb_get_keyboard_mapping_reply(
            x.c, xcb_get_keyboard_mapping(x.c, xcb_keycode_t(first), uint8_t(count)), nullptr),
        &free);
    if (!mapping) {
        return 0;
    }
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    for (int code = 0; code < count; ++code) {
        // The table holds perCode symbols for each key code in turn. With first = 8 and perCode =
        // 7, code 30 looks at symbols[210] and stands for key code 38.
        if (perCode > 0 && symbols[code * perCode] == keysym) {
            return xcb_keycode_t(first + code);
        }
    }
    // 0 can mean "not found" because X key codes start at 8.
    return 0;
}

} // namespace

// Fails for symbols that need a modifier, such as a capital letter, because keycodeOf() looks at
// the unmodified column only.
bool X11Desktop::pressKey(quint32 keysym) {
    const Connection x;
    if (!x.ok() || !hasTestExtension(x)) {
        return false;
    }
    const xcb_keycode_t code = keycodeOf(x, keysym);
    if (code == 0) {
        return false;
    }
    fakeInput(x, XCB_KEY_PRESS, code);
    fakeInput(x, XCB_KEY_RELEASE, code);
    return sync(x);
}

// Types in lower case: "Ab1" presses the keys for a, b and 1. It stops at the first character
// without a key, and those before it have already been typed.
bool X11Desktop::typeText(const QString& text) {
    for (const QChar c : text) {
        // Lower-case letters, digits and the space are their own key symbols in Latin-1.
        if (!pressKey(quint32(c.toLower().unicode()))) {
            return false;
        }
    }
    return true;
}

QList<quint32> X11Desktop::windowsOfProcess(qint64 pid) {
    const Connection x;
    QList<quint32> found;
    if (!x.ok()) {
        return found;
    }
    for (quint32 id : x.items(x.root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW)) {
        // Windows that do not state a process id are left out. The result keeps the stacking
        // order, bottom first.
        const QList<quint32> owner = x.items(id, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        if (!owner.isEmpty() && qint64(owner.first()) == pid) {
            found.append(id);
        }
    }
    return found;
}

// `settle` must hold a callable. It runs after the press, after each step and after the release,
// so the caller can let the program react before the next event.
bool X11Desktop::drag(const QPoint& from, const QPoint& to, const std::function<void()>& settle) {
    const Connection x;
    if (!x.ok() || !hasTestExtension(x)) {
        return false;
    }
    fakeInput(x, XCB_MOTION_NOTIFY, 0, from);
    fakeInput(x, XCB_BUTTON_PRESS, 1);
    if (!sync(x)) {
        return false;
    }
    settle();
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
        // Multiplying before dividing makes the last step land exactly on `to`: over 80 pixels the
        // steps are 10, 20 and so on up to 80.
        fakeInput(x, XCB_MOTION_NOTIFY, 0, from + (to - from) * i / kSteps);
        sync(x);
        settle();
    }
    fakeInput(x, XCB_BUTTON_RELEASE, 1);
    const bool done = sync(x);
    settle();
    return done;
}

// The four values are the widths of the left, right, top and bottom borders, in that order; the
// list is empty when the window manager has set none.
QList<quint32> X11Desktop::frameExtents(const QWidget* widget) {
    const Connection x;
    const quint32 id = windowId(widget);
    return x.ok() && id ? x.items(id, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL) : QList<quint32>();
}

QString X11Desktop::describe() {
    const Connection x;
    if (!x.ok()) {
        return QStringLiteral("no X display");
    }
    const QList<quint32> active = x.items(x.root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    const quint32 activeId = active.isEmpty() ? 0 : active.first();
    QStringList lines;
    for (quint32 id : x.items(x.root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW)) {
        // An entry looks like 0x1a00007 "Title" (active), with the id in hexadecimal.
        lines.append(QStringLiteral("0x%1 \"%2\"%3")
                         .arg(id, 0, 16)
                         .arg(x.title(id), id == activeId ? QStringLiteral(" (active)") : QString()));
    }
    return QStringLiteral("stacking, bottom first: ") + lines.join(QStringLiteral("; "));
}
