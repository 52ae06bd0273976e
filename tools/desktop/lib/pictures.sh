# The screen's pixels: pictures of the whole screen (shot) and of an area,
# an area's colours, digest and likeness to a saved one, the text an area
# shows. Sourced by stage.sh and picture.sh.
#
# Needs: die and the journey's JOURNEY and SHOT_COUNT (core.sh); the page
# found by page_shown (terminal.sh) for page_has_text.

# shot NAME: the whole screen as the X server has it, into
# SNAP_DIR/<journey>-<nn>-<name>.png; prints the file.
shot() {
  SHOT_COUNT=$((SHOT_COUNT + 1))
  local file
  file=$(printf '%s/%s-%02d-%s.png' "$SNAP_DIR" "$JOURNEY" "$SHOT_COUNT" "$1")
  grab_screen "$file" || die "could not take the picture $file"
  echo "$file"
}

# The screen's pixels are read from the root window in one request, which is
# what the screen shows. Not with `xwd -root`: once windows of several
# visuals and colour maps are on the screen (each program's own colour map,
# a page's OpenGL view), xwd assembles its picture region by region from the
# windows beneath, and windows lying over a page (message boxes, the keyboard
# search, the notice, any other program's window) come out black or as the
# page, though the screen shows them. The build's screen_grab
# (tools/desktop/screen_grab.c) sends that request and writes the pixels as
# ImageMagick's MIFF, a few milliseconds a look where ImageMagick's import
# and stream, started for every look, took a second on a loaded machine.
SCREEN_GRAB="${BUILD_DIR:-}/tools/desktop/screen_grab"

# screen_area X Y W H: an area of the screen, 8 bits a channel, in
# ImageMagick's own format on standard output (cut to the screen).
#
# One read of the screen a poll: wait_for and waits name a file for each
# poll (LOOK, core.sh). The first screen_area of the poll reads the whole
# screen into it and every screen_area of that poll cuts its area from
# there: a check of several areas sees them all at one moment. Outside a
# wait every screen_area reads its area from the screen. Both give the same
# bytes for the same pixels, so a digest taken outside a wait compares with
# one taken in it.
screen_area() {
  [[ -n "${LOOK:-}" ]] || { "$SCREEN_GRAB" "$1" "$2" "$3" "$4"; return; }
  [[ -s "$LOOK" ]] || "$SCREEN_GRAB" -o "$LOOK" || return 1
  "$SCREEN_GRAB" -f "$LOOK" "$1" "$2" "$3" "$4"
}

# grab_screen FILE: the root window's pixels as a PNG.
grab_screen() { "$SCREEN_GRAB" 0 0 32767 32767 | convert miff:- "png:$1"; }

# region_stats X Y W H: mean red, green and blue (0-255) and the standard
# deviation of the grey level (0-255, 0 for a flat area) of a screen area.
# ImageMagick can give the deviation of a perfectly flat area as "nan",
# which is 0 here (arithmetic on it would end the journey).
region_stats() {
  local x=$1 y=$2 w=$3 h=$4
  screen_area "$x" "$y" "$w" "$h" | convert miff:- \
    -format '%[fx:int(255*mean.r+0.5)] %[fx:int(255*mean.g+0.5)] %[fx:int(255*mean.b+0.5)] %[fx:int(255*standard_deviation+0.5)]\n' info: |
    sed -E 's/-?nan/0/g'
}

# region_hash X Y W H: a digest of a screen area's pixels (equal pictures,
# equal digests).
region_hash() {
  local x=$1 y=$2 w=$3 h=$4
  # screen_grab's picture is its size and pixels alone: equal pixels give
  # equal bytes.
  screen_area "$x" "$y" "$w" "$h" | md5sum | cut -d' ' -f1
}

# region_save X Y W H FILE: a screen area's pixels into FILE (PNG), to be
# compared later with regions_alike.
# The file holds no date: the same pixels give the same bytes.
region_save() { screen_area "$1" "$2" "$3" "$4" | convert miff:- -define png:exclude-chunk=date,time "png:$5"; }

# regions_alike FILE FILE [PIXELS]: the two pictures differ in at most PIXELS
# pixels (default 60): alike but for a blinking caret, which no wait can
# count on being in one state (a look at the screen takes about as long as
# the caret's blink under load).
regions_alike() {
  local differ
  # The same bytes are the same pixels (a settled picture, most looks).
  cmp -s "$1" "$2" && return 0
  differ=$(compare -metric AE "$1" "$2" null: 2>&1) || [[ "$differ" =~ ^[0-9]+$ ]] || return 1
  ((differ <= ${3:-60}))
}

# area_is_dark X Y W H [MAX]: the area's mean is below MAX (default 60) in
# every channel: the terminal's own dark colours.
area_is_dark() {
  local max=${5:-60} r g b sd
  read -r r g b sd < <(region_stats "$1" "$2" "$3" "$4")
  ((r <= max && g <= max && b <= max))
}

# area_is_light X Y W H [MIN]: the mean is above MIN (default 150): a web
# page's light background.
area_is_light() {
  local min=${5:-150} r g b sd
  read -r r g b sd < <(region_stats "$1" "$2" "$3" "$4")
  ((r >= min && g >= min && b >= min))
}

# area_has_detail X Y W H [MIN]: not a flat colour (text, lines, pictures).
area_has_detail() {
  local min=${5:-8} r g b sd
  read -r r g b sd < <(region_stats "$1" "$2" "$3" "$4")
  ((sd >= min))
}

# pixels_near X Y W H COLOUR: how many pixels of the area are within 12% of
# the colour.
pixels_near() {
  screen_area "$1" "$2" "$3" "$4" | convert miff:- -fuzz 12% -fill white -opaque "$5" \
    -fill black +opaque white -format '%[fx:int(mean*w*h+0.5)]\n' info:
}

# ---- text in an area --------------------------------------------------------

# text_strips X Y W H: the area cut into strips 16 pixels high; prints the
# indexes (from 0) of the strips that hold something (text, lines): the
# brightest and the darkest grey in them lie apart.
text_strips() {
  local x=$1 y=$2 w=$3 h=$4
  screen_area "$x" "$y" "$w" "$h" | convert miff:- -colorspace gray -crop "${w}x16" \
    -format '%[fx:int(255*(maxima-minima)+0.5)]\n' info: | awk '$1 >= 48 { print NR - 1 }'
}

# area_has_text X Y W H: something stands out of the area's background.
area_has_text() { [[ -n "$(text_strips "$@")" ]]; }

# page_has_text: the page found by page_shown shows something (its edges
# left out: the tab bar's bottom line touches the top of a page area).
page_has_text() { area_has_text $((PAGE_X + 2)) $((PAGE_Y + 2)) $((PAGE_W - 4)) $((PAGE_H - 4)); }

# one_line X Y W H: the area is the terminal's dark colour with one line of
# text (at most three neighbouring strips not flat); sets LINE_Y to the
# middle of that line on the screen.
one_line() { area_is_dark "$@" && one_text_line "$@"; }

# one_light_line X Y W H: the same on a light background (a window of the
# terminal's own light colours).
one_light_line() { area_is_light "$@" && one_text_line "$@"; }

# one_text_line X Y W H: at most three neighbouring strips of the area are
# not flat (sets LINE_Y).
one_text_line() {
  local strips first last n
  strips=$(text_strips "$@")
  n=$(wc -w <<<"$strips")
  ((n >= 1 && n <= 3)) || return 1
  first=$(head -n1 <<<"$strips") last=$(tail -n1 <<<"$strips")
  ((last - first < n + 1)) || return 1
  LINE_Y=$(($2 + (first + last + 1) * 8))
}
