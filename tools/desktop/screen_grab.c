/* The stage's look at the screen: the root window's pixels read in one
 * GetImage request (what the screen shows, whatever windows lie there), as
 * ImageMagick's MIFF with 8-bit RGB pixels, which convert, compare and
 * identify read as they read import's. A look costs a few milliseconds where
 * starting ImageMagick's import and cutting its picture with stream cost a
 * second on a loaded machine, and a journey looks hundreds of times.
 *
 *   screen_grab X Y W H             the area (cut to the screen) on stdout
 *   screen_grab -o FILE             the whole screen into FILE
 *   screen_grab -f FILE X Y W H     the area cut from FILE (written by -o)
 *
 * Fails (status 1) for an area that lies off the screen and when the X
 * server cannot be reached or the screen's pixel format is not TrueColor. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>

struct picture {
  int w, h;
  unsigned char* rgb; /* w * h * 3 bytes */
};

static int fail(const char* what) {
  fprintf(stderr, "screen_grab: %s\n", what);
  return 1;
}

static int shift_of(uint32_t mask) {
  int s = 0;
  while (mask && !(mask & 1)) { mask >>= 1; ++s; }
  return s;
}

/* The value of a colour channel under MASK scaled to 8 bits. */
static unsigned channel(uint32_t pixel, uint32_t mask) {
  if (!mask) return 0;
  int s = shift_of(mask);
  uint32_t max = mask >> s, v = (pixel & mask) >> s;
  return max == 255 ? v : (unsigned)((v * 255 + max / 2) / max);
}

/* grab: the area X Y W H of the root window (cut to the screen) into P. */
static int grab(int x, int y, int w, int h, struct picture* p) {
  xcb_connection_t* c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) return fail("cannot connect to the X server");
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
  int x1 = x + w > screen->width_in_pixels ? screen->width_in_pixels : x + w;
  int y1 = y + h > screen->height_in_pixels ? screen->height_in_pixels : y + h;
  if (x1 <= x0 || y1 <= y0) { xcb_disconnect(c); return fail("the area lies off the screen"); }
  w = x1 - x0, h = y1 - y0;

  xcb_visualtype_t* visual = NULL;
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem && !visual; xcb_depth_next(&d))
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen->root_visual) { visual = v.data; break; }
  int bpp = 0;
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == screen->root_depth) bpp = f.data->bits_per_pixel;
  if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || (bpp != 32 && bpp != 24 && bpp != 16)) {
    xcb_disconnect(c);
    return fail("the screen's pixels are not TrueColor of 16, 24 or 32 bits");
  }

  xcb_get_image_reply_t* r = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, x0, y0, w, h, ~0u), NULL);
  if (!r) { xcb_disconnect(c); return fail("the X server gave no image"); }
  const unsigned char* data = xcb_get_image_data(r);
  int pad = setup->bitmap_format_scanline_pad, bytes = bpp / 8;
  size_t stride = ((size_t)w * bpp + pad - 1) / pad * pad / 8;
  int msb = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  p->w = w, p->h = h;
  p->rgb = malloc((size_t)w * h * 3);
  if (!p->rgb) { free(r); xcb_disconnect(c); return fail("out of memory"); }
  unsigned char* out = p->rgb;
  for (int row = 0; row < h; ++row) {
    const unsigned char* in = data + row * stride;
    for (int col = 0; col < w; ++col, in += bytes) {
      uint32_t px = 0;
      for (int b = 0; b < bytes; ++b) px |= (uint32_t)in[msb ? b : bytes - 1 - b] << (8 * (bytes - 1 - b));
      *out++ = (unsigned char)channel(px, visual->red_mask);
      *out++ = (unsigned char)channel(px, visual->green_mask);
      *out++ = (unsigned char)channel(px, visual->blue_mask);
    }
  }
  free(r);
  xcb_disconnect(c);
  return 0;
}

static int write_miff(FILE* f, const struct picture* p) {
  fprintf(f, "id=ImageMagick\nclass=DirectClass colors=0\ncolumns=%d rows=%d depth=8\ncolorspace=sRGB\n"
             "compression=None\n\f\n:\032", p->w, p->h);
  return fwrite(p->rgb, 3, (size_t)p->w * p->h, f) == (size_t)p->w * p->h && fflush(f) == 0 ? 0 : 1;
}

/* cut_from FILE: the area of a picture written by -o, cut to its size. */
static int cut_from(const char* file, int x, int y, int w, int h, struct picture* p) {
  FILE* f = fopen(file, "rb");
  if (!f) return fail("cannot read the screen's picture");
  char line[256];
  int sw = 0, sh = 0, c;
  while (fgets(line, sizeof line, f))
    if (sscanf(line, "columns=%d rows=%d", &sw, &sh) == 2) break;
  /* the pixels start after ":\032" */
  int last = 0;
  while ((c = fgetc(f)) != EOF && !(last == ':' && c == 032)) last = c;
  if (c == EOF || sw <= 0 || sh <= 0) { fclose(f); return fail("not a picture of the screen"); }
  long start = ftell(f);
  int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
  int x1 = x + w > sw ? sw : x + w, y1 = y + h > sh ? sh : y + h;
  if (x1 <= x0 || y1 <= y0) { fclose(f); return fail("the area lies off the screen"); }
  p->w = x1 - x0, p->h = y1 - y0;
  p->rgb = malloc((size_t)p->w * p->h * 3);
  if (!p->rgb) { fclose(f); return fail("out of memory"); }
  for (int row = 0; row < p->h; ++row) {
    if (fseek(f, start + ((long)(y0 + row) * sw + x0) * 3, SEEK_SET) != 0 ||
        fread(p->rgb + (size_t)row * p->w * 3, 3, p->w, f) != (size_t)p->w) {
      fclose(f);
      return fail("the screen's picture is cut short");
    }
  }
  fclose(f);
  return 0;
}

int main(int argc, char** argv) {
  struct picture p = {0, 0, NULL};
  if (argc == 3 && !strcmp(argv[1], "-o")) {
    char part[4096];
    snprintf(part, sizeof part, "%s.part", argv[2]);
    if (grab(0, 0, 1 << 15, 1 << 15, &p)) return 1;
    FILE* f = fopen(part, "wb");
    if (!f) return fail("cannot write the screen's picture");
    int bad = write_miff(f, &p);
    bad |= fclose(f) != 0;
    return bad || rename(part, argv[2]) != 0 ? fail("cannot write the screen's picture") : 0;
  }
  if (argc == 7 && !strcmp(argv[1], "-f")) {
    if (cut_from(argv[2], atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]), &p)) return 1;
    return write_miff(stdout, &p);
  }
  if (argc == 5) {
    if (grab(atoi(argv[1]), atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), &p)) return 1;
    return write_miff(stdout, &p);
  }
  fprintf(stderr, "usage: screen_grab X Y W H | -o FILE | -f FILE X Y W H\n");
  return 2;
}
