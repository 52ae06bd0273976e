# After sign-in the home page lies inside the terminal's page area, no page
# window is mapped anywhere outside the terminal's window, and the 40-pixel
# bar shows the bar.
step "home-page"
wait_for 60 "the home page inside the page area" page_shown
wait_for 30 "the home page's pixels in the page area" page_has_text
shot home

step "no-loose-page"
loose=$(brisel_outside_korvane) || die "page windows mapped outside the terminal's window: $loose"

step "bar"
for id in $(brisel_viewable); do
  read -r x y w h < <(geometry "$id") || continue
  ((y >= CLIENT_Y + PAGE_TOP)) || die "page window $id (${w}x$h+$x+$y) reaches over the bar and the tab bar"
done
# The bar's picture is stretched over its whole width: the gap between the
# last menu and the back button shows nothing else.
gap_x=$((CLIENT_W - 169))
want=$(convert "$BUILD_DIR/res/bar.png" -resize "${CLIENT_W}x${BAR_HEIGHT}!" -crop "6x${BAR_HEIGHT}+${gap_x}+0" +repage \
  -format '%[fx:int(255*mean.r+0.5)] %[fx:int(255*mean.g+0.5)] %[fx:int(255*mean.b+0.5)]\n' info:) ||
  die "cannot read $BUILD_DIR/res/bar.png"
read -r wr wg wb <<<"$want"
read -r r g b _ < <(region_stats $((CLIENT_X + gap_x)) "$CLIENT_Y" 6 "$BAR_HEIGHT")
near() { local d=$(($1 - $2)); ((d < 0)) && d=$((-d)); ((d <= 12)); }
near "$r" "$wr" && near "$g" "$wg" && near "$b" "$wb" ||
  die "the bar shows $r,$g,$b where its picture is $wr,$wg,$wb (something lies over the bar)"
shot bar
