# After sign-in the home page lies inside the terminal's page area, no page
# window is mapped anywhere outside the terminal's window, and the 40-pixel
# bar shows the bar.
step "home-page"
wait_for 60 "the home page inside the page area" page_shown
read -r px py pw ph < <(page_area)
wait_for 30 "the home page's pixels in the page area" area_has_detail "$px" "$py" "$pw" "$ph"
shot home

step "no-loose-page"
loose=$(brisel_outside_korvane) || die "page windows mapped outside the terminal's window: $loose"

step "bar"
# The bar's picture is stretched over its whole width: the gap between the
# last menu and the back button shows nothing else.
gap_x=$((MAIN_W - 170))
want=$(convert "$BUILD_DIR/res/bar.png" -resize "${MAIN_W}x${BAR_HEIGHT}!" -crop "6x${BAR_HEIGHT}+${gap_x}+0" +repage \
  -format '%[fx:int(255*mean.r+0.5)] %[fx:int(255*mean.g+0.5)] %[fx:int(255*mean.b+0.5)]\n' info:) ||
  die "cannot read $BUILD_DIR/res/bar.png"
read -r wr wg wb <<<"$want"
read -r r g b _ < <(region_stats $((MAIN_X + gap_x)) "$MAIN_Y" 6 "$BAR_HEIGHT")
close() { local d=$(($1 - $2)); ((d < 0)) && d=$((-d)); ((d <= 12)); }
close "$r" "$wr" && close "$g" "$wg" && close "$b" "$wb" ||
  die "the bar shows $r,$g,$b where its picture is $wr,$wg,$wb (something lies over the bar)"
for id in $(brisel_viewable); do
  read -r x y w h < <(geometry "$id") || continue
  ((y >= MAIN_Y + PAGE_TOP)) || die "page window $id (${w}x$h+$x+$y) reaches over the bar and the tab bar"
done
shot bar
