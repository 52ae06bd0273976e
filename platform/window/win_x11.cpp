// What the screen host tells the window manager beyond Qt's words, and what
// it asks the X server, on X11 only: the connection and atoms, the requests
// a window manager takes from a client (iconify, activation, states set
// before a window maps), the map and unmap done without one, and the input
// focus and window tree queries the host's keyboard handing needs.
#include "platform/window/win_x11.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace x11 {

xcb_connection_t* Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x ? x->connection() : nullptr;
}

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  static std::unordered_map<std::string, xcb_atom_t> atoms;
  auto it = atoms.find(name);
  if (it != atoms.end()) return it->second;
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(r);
  if (atom != XCB_ATOM_NONE) atoms[name] = atom;
  return atom;
}

}  // namespace

// Adds a state to a window that is not mapped yet, or takes it away (Qt
// keeps the states it finds there when it maps the window).
void SetStateBeforeMap(QWindow* w, const char* state, bool on) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const auto id = static_cast<xcb_window_t>(w->winId());
  const xcb_atom_t prop = Atom(c, "_NET_WM_STATE"), add = Atom(c, state);
  std::vector<xcb_atom_t> atoms;
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, id, prop, XCB_ATOM_ATOM, 0, 1024), nullptr);
  if (r && r->format == 32 && r->type == XCB_ATOM_ATOM) {
    const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
    atoms.assign(data, data + xcb_get_property_value_length(r) / 4);
  }
  std::free(r);
  const auto found = std::find(atoms.begin(), atoms.end(), add);
  if ((found != atoms.end()) == on) return;
  if (on)
    atoms.push_back(add);
  else
    atoms.erase(found);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, prop, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(atoms.size()),
                      atoms.data());
  xcb_flush(c);
}

// An empty title stays empty (Qt writes the program's name for one).
void EmptyTitle(QWindow* w) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const auto id = static_cast<xcb_window_t>(w->winId());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"), 8, 0, "");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
  xcb_flush(c);
}

namespace {

// Sends the window manager a request about a window: a client message of
// the type to the root window, as a pager or the window itself sends it.
void AskWindowManager(xcb_window_t window, const char* type, uint32_t first, uint32_t second = 0) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return;
  xcb_client_message_event_t event;
  std::memset(&event, 0, sizeof event);
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = Atom(c, type);
  event.data.data32[0] = first;
  event.data.data32[1] = second;
  xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

}  // namespace

// Asks the window manager to un-minimise, raise and activate the window as
// a user's request does (source 2), so it comes forward even when another
// program had the focus.
void RequestActive(xcb_window_t window) {
  if (window != XCB_NONE) AskWindowManager(window, "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME);
}
void RequestActive(QWindow* w) { RequestActive(static_cast<xcb_window_t>(w->winId())); }

// Without a window manager nobody iconifies a window: a minimised one is
// unmapped until it is restored (Qt maps it again as it leaves the
// minimised state).
void Unmap(QWindow* w) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  xcb_unmap_window(c, static_cast<xcb_window_t>(w->winId()));
  xcb_flush(c);
}

// Asks the window manager to iconify the window (WM_CHANGE_STATE), as its
// own iconify does.
void Iconify(QWindow* w) {
  AskWindowManager(static_cast<xcb_window_t>(w->winId()), "WM_CHANGE_STATE", 3);  // IconicState
}

// Maps the window: an iconified one comes back (the window manager takes
// the map of an iconic window as its restore).
void Map(QWindow* w) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  xcb_map_window(c, static_cast<xcb_window_t>(w->winId()));
  xcb_flush(c);
}

// True while a window manager looks after the screen (it names its window
// on the root window).
bool WindowManagerRunning() {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return false;
  xcb_get_property_cookie_t cookie =
      xcb_get_property(c, 0, screen->root, Atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
  const bool running = reply && xcb_get_property_value_length(reply) == 4;
  free(reply);
  return running;
}

// The window that holds the X input focus; none when no window has it (the
// screen's default included).
xcb_window_t FocusWindow() {
  xcb_connection_t* c = Connection();
  if (!c) return XCB_NONE;
  xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  if (!focus) return XCB_NONE;
  xcb_window_t held = focus->focus;
  std::free(focus);
  if (held == XCB_INPUT_FOCUS_POINTER_ROOT) held = XCB_NONE;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (screen && held == screen->root) held = XCB_NONE;
  return held;
}

// Whether a window (of any program) is on the screen: it and every window
// above it mapped, so that it can take the input focus.
bool Viewable(xcb_window_t window) {
  xcb_connection_t* c = Connection();
  if (!c || window == XCB_NONE) return false;
  xcb_get_window_attributes_reply_t* a =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(a);
  return viewable;
}

// Gives the X input focus to a window of any program (a page's window
// embedded in ours included).
void Focus(xcb_window_t window) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
  xcb_flush(c);
}

// Whether the X input focus lies on the window or inside it (on a window of
// another process embedded in it too).
bool FocusInside(xcb_window_t window) {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  if (!focus) return false;
  xcb_window_t at = focus->focus;
  std::free(focus);
  for (int depth = 0; depth < 64 && at != XCB_NONE && at != XCB_INPUT_FOCUS_POINTER_ROOT; ++depth) {
    if (at == window) return true;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, at), nullptr);
    if (!tree) return false;
    const bool top = tree->parent == tree->root || tree->parent == XCB_NONE;
    at = tree->parent;
    std::free(tree);
    if (top) return false;
  }
  return false;
}

// Whether another program's window holds the X input focus: not none, not
// the screen (the focus in between two windows, say while the window manager
// is late in focusing the next one), not the window manager's own window (it
// keeps the focus there while no client has it) and not one of ours.
bool FocusHeldByAnotherProgram() {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  if (!focus) return false;
  const xcb_window_t held = focus->focus;
  std::free(focus);
  if (held == XCB_NONE || held == XCB_INPUT_FOCUS_POINTER_ROOT || (screen && held == screen->root)) return false;
  if ((held & ~setup->resource_id_mask) == setup->resource_id_base) return false;
  if (screen) {
    xcb_get_property_reply_t* check = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, Atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr);
    bool wm = false;
    if (check && xcb_get_property_value_length(check) >= 4)
      wm = *static_cast<xcb_window_t*>(xcb_get_property_value(check)) == held;
    std::free(check);
    if (wm) return false;
  }
  return true;
}

// The top-level window a window is in (the child of the screen's root it
// lies under; itself for a top-level one); none for none, the root or a
// window gone.
xcb_window_t TopLevelOf(xcb_window_t window) {
  xcb_connection_t* c = Connection();
  if (!c) return XCB_NONE;
  for (int depth = 0; depth < 64 && window != XCB_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT; ++depth) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree) return XCB_NONE;
    const xcb_window_t parent = tree->parent, root = tree->root;
    std::free(tree);
    if (window == root) return XCB_NONE;
    if (parent == root || parent == XCB_NONE) return window;
    window = parent;
  }
  return XCB_NONE;
}

// The top-level window of a program a window is in: under a window
// manager's frame, the frame's child the program made (the window that
// carries WM_STATE), which the window manager's requests name; else the
// top-level window itself.
xcb_window_t ClientTopLevelOf(xcb_window_t window) {
  xcb_connection_t* c = Connection();
  const xcb_window_t top = TopLevelOf(window);
  if (!c || top == XCB_NONE) return top;
  const xcb_atom_t state = Atom(c, "WM_STATE");
  for (int depth = 0; depth < 64 && window != XCB_NONE && window != top; ++depth) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ANY, 0, 1), nullptr);
    const bool client = r && r->type != XCB_ATOM_NONE;
    std::free(r);
    if (client) return window;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree) return top;
    window = tree->parent;
    std::free(tree);
  }
  return top;
}

// Whether a window was made by this connection.
bool OwnWindow(xcb_window_t window) {
  xcb_connection_t* c = Connection();
  if (!c || window == XCB_NONE) return false;
  const xcb_setup_t* setup = xcb_get_setup(c);
  return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

}  // namespace x11
