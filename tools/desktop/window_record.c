/* The stage's window record: a small X client that writes, a line each as the
 * X server reports them, what the stage's checks need to know the order and
 * the times of: the top-level windows mapped, unmapped and destroyed, the
 * windows that hold the input focus, and every key and button pressed. The
 * server sends a client its events in the order it made them, so the lines
 * are in that order whatever the load, where the stage's looks at the window
 * tree see only what is there at the moment of each look (tools/desktop/lib/
 * record.sh starts, stops and reads it).
 *
 *   window_record FILE    records into FILE until it is ended (SIGTERM) or
 *                         the X server goes
 *   window_record --now   prints the time now, as the record's lines have it
 *
 * Each line starts with the monotonic clock in milliseconds at the event's
 * arrival:
 *
 *   MS ready                       the server has taken every selection
 *   MS map 0xID CLASS X Y W H      a watched window mapped (CLASS: its
 *                                  WM_CLASS's class, "-" without one; its
 *                                  place on the screen as it mapped)
 *   MS unmap|destroy 0xID          a watched window went
 *   MS focus 0xID,0xID|none        the watched windows that hold the focus
 *   MS key KEYCODE 0xKEYSYM        a key pressed (XInput 2 raw event)
 *   MS button N                    a pointer button pressed
 *
 * Watched windows are the root's children (a window manager's frames and
 * windows not yet framed, whether there at the start or made later) and the
 * windows a window manager took into a frame (those that carry WM_STATE at
 * the start, and any watched window it reparents later). */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

enum { kMaxWatched = 8192 };

struct watched {
  xcb_window_t id;
  int mapped;
  int focused;
};

static struct watched watched[kMaxWatched];
static int watched_count;
static FILE* out;
static xcb_connection_t* conn;
static xcb_keysym_t* keysyms;
static int keysyms_per_code;
static xcb_keycode_t min_code, max_code;

static long long now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static struct watched* find(xcb_window_t id) {
  for (int i = 0; i < watched_count; i++)
    if (watched[i].id == id) return &watched[i];
  return NULL;
}

static void print_focus(void) {
  int any = 0;
  fprintf(out, "%lld focus ", now_ms());
  for (int i = 0; i < watched_count; i++) {
    if (!watched[i].focused) continue;
    fprintf(out, "%s0x%x", any ? "," : "", watched[i].id);
    any = 1;
  }
  fprintf(out, "%s\n", any ? "" : "none");
}

/* class_of: the class a window's WM_CLASS names (its second string), into
 * a buffer of 64 bytes; "-" without one. */
static const char* class_of(xcb_window_t id, char* buffer) {
  strcpy(buffer, "-");
  xcb_get_property_reply_t* p = xcb_get_property_reply(
      conn, xcb_get_property(conn, 0, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), NULL);
  if (!p) return buffer;
  const char* text = xcb_get_property_value(p);
  const int n = xcb_get_property_value_length(p);
  const char* end = memchr(text, '\0', (size_t)n);
  if (end && end + 1 < text + n) {
    const int length = (int)strnlen(end + 1, (size_t)(text + n - end - 1));
    if (length > 0 && length < 64 && !memchr(end + 1, ' ', (size_t)length)) {
      memcpy(buffer, end + 1, (size_t)length);
      buffer[length] = '\0';
    }
  }
  free(p);
  return buffer;
}

static void set_mapped(struct watched* w, int mapped) {
  if (w->mapped == mapped) return;
  w->mapped = mapped;
  if (mapped) {
    char name[64];
    int x = 0, y = 0, width = 0, height = 0;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(conn, xcb_get_geometry(conn, w->id), NULL);
    if (g) {
      width = g->width;
      height = g->height;
      xcb_translate_coordinates_reply_t* t =
          xcb_translate_coordinates_reply(conn, xcb_translate_coordinates(conn, w->id, g->root, 0, 0), NULL);
      if (t) {
        x = t->dst_x;
        y = t->dst_y;
        free(t);
      }
      free(g);
    }
    fprintf(out, "%lld map 0x%x %s %d %d %d %d\n", now_ms(), w->id, class_of(w->id, name), x, y, width, height);
  } else {
    fprintf(out, "%lld unmap 0x%x\n", now_ms(), w->id);
  }
}

/* watch: the window's own structure and focus changes are asked for, and its
 * map state read back, so that a map that came before the request took hold
 * is not missed. */
static void watch(xcb_window_t id) {
  if (find(id) || watched_count == kMaxWatched) return;
  const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE;
  xcb_change_window_attributes(conn, id, XCB_CW_EVENT_MASK, &mask);
  struct watched* w = &watched[watched_count++];
  w->id = id;
  w->mapped = 0;
  w->focused = 0;
  xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, id), NULL);
  if (a) {
    set_mapped(w, a->map_state != XCB_MAP_STATE_UNMAPPED);
    free(a);
  }
}

static void forget(xcb_window_t id) {
  struct watched* w = find(id);
  if (!w) return;
  const int focused = w->focused;
  fprintf(out, "%lld destroy 0x%x\n", now_ms(), id);
  *w = watched[--watched_count];
  if (focused) print_focus();
}

static int has_wm_state(xcb_window_t id, xcb_atom_t wm_state) {
  xcb_get_property_reply_t* p =
      xcb_get_property_reply(conn, xcb_get_property(conn, 0, id, wm_state, XCB_ATOM_ANY, 0, 0), NULL);
  const int has = p && p->type != XCB_NONE;
  free(p);
  return has;
}

static xcb_atom_t atom(const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, strlen(name), name), NULL);
  const xcb_atom_t a = r ? r->atom : XCB_NONE;
  free(r);
  return a;
}

/* The focus at the start: the watched windows from the focus window up. */
static void initial_focus(xcb_window_t root) {
  xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), NULL);
  xcb_window_t id = f ? f->focus : XCB_NONE;
  free(f);
  while (id != XCB_NONE && id != XCB_INPUT_FOCUS_POINTER_ROOT && id != root) {
    struct watched* w = find(id);
    if (w) w->focused = 1;
    xcb_query_tree_reply_t* t = xcb_query_tree_reply(conn, xcb_query_tree(conn, id), NULL);
    id = t ? t->parent : XCB_NONE;
    free(t);
  }
  print_focus();
}

static void read_keymap(void) {
  const xcb_setup_t* setup = xcb_get_setup(conn);
  min_code = setup->min_keycode;
  max_code = setup->max_keycode;
  xcb_get_keyboard_mapping_reply_t* m = xcb_get_keyboard_mapping_reply(
      conn, xcb_get_keyboard_mapping(conn, min_code, (uint8_t)(max_code - min_code + 1)), NULL);
  if (!m) return;
  const int n = xcb_get_keyboard_mapping_keysyms_length(m);
  keysyms = malloc(sizeof *keysyms * (size_t)(n > 0 ? n : 1));
  if (keysyms) memcpy(keysyms, xcb_get_keyboard_mapping_keysyms(m), sizeof *keysyms * (size_t)n);
  keysyms_per_code = m->keysyms_per_keycode;
  free(m);
}

static xcb_keysym_t keysym_of(uint32_t code) {
  if (!keysyms || code < min_code || code > max_code) return 0;
  return keysyms[(code - min_code) * (uint32_t)keysyms_per_code];
}

static void on_focus(xcb_focus_in_event_t* e, int in) {
  struct watched* w = find(e->event);
  if (!w || e->detail == XCB_NOTIFY_DETAIL_POINTER) return;
  /* Focus that moves between a window and its inside stays in the window. */
  if (!in && e->detail == XCB_NOTIFY_DETAIL_INFERIOR) return;
  if (w->focused == in) return;
  w->focused = in;
  print_focus();
}

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--now") == 0) {
    printf("%lld\n", now_ms());
    return 0;
  }
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE | --now\n", argv[0]);
    return 2;
  }
  out = fopen(argv[1], "w");
  if (!out) {
    perror(argv[1]);
    return 1;
  }
  setvbuf(out, NULL, _IOLBF, 0);
  int screen_number = 0;
  conn = xcb_connect(NULL, &screen_number);
  if (xcb_connection_has_error(conn)) {
    fprintf(stderr, "window_record: no X server at $DISPLAY\n");
    return 1;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(conn));
  for (int i = 0; i < screen_number; i++) xcb_screen_next(&screens);
  const xcb_window_t root = screens.data->root;

  /* Key and button presses: raw events on the root, which come whatever
   * window the keys go to and whatever holds a grab. */
  const xcb_query_extension_reply_t* xi = xcb_get_extension_data(conn, &xcb_input_id);
  if (!xi || !xi->present) {
    fprintf(stderr, "window_record: the X server has no XInputExtension\n");
    return 1;
  }
  xcb_input_xi_query_version_reply_t* version =
      xcb_input_xi_query_version_reply(conn, xcb_input_xi_query_version(conn, 2, 0), NULL);
  if (!version || version->major_version < 2) {
    fprintf(stderr, "window_record: the X server has no XInput 2\n");
    return 1;
  }
  free(version);
  struct {
    xcb_input_event_mask_t head;
    uint32_t mask;
  } raw = {{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
  xcb_input_xi_select_events(conn, root, 1, &raw.head);

  const uint32_t root_mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_void_cookie_t selected = xcb_change_window_attributes_checked(conn, root, XCB_CW_EVENT_MASK, &root_mask);
  xcb_generic_error_t* error = xcb_request_check(conn, selected);
  if (error) {
    fprintf(stderr, "window_record: cannot listen on the root window (error %d)\n", error->error_code);
    return 1;
  }
  read_keymap();
  const xcb_atom_t wm_state = atom("WM_STATE");
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn, xcb_query_tree(conn, root), NULL);
  if (tree) {
    xcb_window_t* children = xcb_query_tree_children(tree);
    const int n = xcb_query_tree_children_length(tree);
    for (int i = 0; i < n; i++) {
      watch(children[i]);
      xcb_query_tree_reply_t* inner = xcb_query_tree_reply(conn, xcb_query_tree(conn, children[i]), NULL);
      if (!inner) continue;
      xcb_window_t* clients = xcb_query_tree_children(inner);
      const int m = xcb_query_tree_children_length(inner);
      for (int j = 0; j < m; j++)
        if (has_wm_state(clients[j], wm_state)) watch(clients[j]);
      free(inner);
    }
    free(tree);
  }
  initial_focus(root);
  fprintf(out, "%lld ready\n", now_ms());

  xcb_generic_event_t* event;
  while ((event = xcb_wait_for_event(conn)) != NULL) {
    switch (event->response_type & 0x7f) {
      case XCB_CREATE_NOTIFY: {
        xcb_create_notify_event_t* e = (xcb_create_notify_event_t*)event;
        if (e->parent == root) watch(e->window);
        break;
      }
      case XCB_MAP_NOTIFY: {
        xcb_map_notify_event_t* e = (xcb_map_notify_event_t*)event;
        struct watched* w = find(e->window);
        if (w) set_mapped(w, 1);
        break;
      }
      case XCB_UNMAP_NOTIFY: {
        xcb_unmap_notify_event_t* e = (xcb_unmap_notify_event_t*)event;
        struct watched* w = find(e->window);
        if (w) set_mapped(w, 0);
        break;
      }
      case XCB_DESTROY_NOTIFY:
        forget(((xcb_destroy_notify_event_t*)event)->window);
        break;
      case XCB_REPARENT_NOTIFY: {
        /* Taken into a frame, a watched window stays watched (its own
         * events still come); one put on the root is watched from then. */
        xcb_reparent_notify_event_t* e = (xcb_reparent_notify_event_t*)event;
        if (e->parent == root) watch(e->window);
        break;
      }
      case XCB_FOCUS_IN:
        on_focus((xcb_focus_in_event_t*)event, 1);
        break;
      case XCB_FOCUS_OUT:
        on_focus((xcb_focus_in_event_t*)event, 0);
        break;
      case XCB_GE_GENERIC: {
        xcb_ge_generic_event_t* g = (xcb_ge_generic_event_t*)event;
        if (g->extension != xi->major_opcode) break;
        xcb_input_raw_key_press_event_t* e = (xcb_input_raw_key_press_event_t*)event;
        if (g->event_type == XCB_INPUT_RAW_KEY_PRESS)
          fprintf(out, "%lld key %u 0x%x\n", now_ms(), e->detail, keysym_of(e->detail));
        else if (g->event_type == XCB_INPUT_RAW_BUTTON_PRESS)
          fprintf(out, "%lld button %u\n", now_ms(), e->detail);
        break;
      }
      default:
        break;
    }
    free(event);
  }
  return 0;
}
