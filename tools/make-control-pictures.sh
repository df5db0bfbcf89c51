#!/bin/bash
# Draws the component tree's item pictures into resources/component-pictures.bmp: six boxes of
# 18 x 18 pixels side by side on magenta (the transparent colour), 24 bits:
#   0 check mark on white, 1 empty white box, 2 check mark on a hatched box, 3 empty hatched box,
#   4 grey box with a grey check mark, 5 empty grey box.
# Run again after changing the artwork and commit the result. Needs ImageMagick 6 (convert).
set -eu
out=${1:-$(dirname "$0")/../resources}/component-pictures.bmp

draw=()
for i in 0 1 2 3 4 5; do
  x=$((i * 18))
  l=$((x + 2)); r=$((x + 15))
  case $i in
    0 | 1 | 2 | 3) fill='#ffffff'; border='#404040'; tick='#000000' ;;
    *) fill='#c0c0c0'; border='#808080'; tick='#808080' ;;
  esac
  draw+=(-fill "$fill" -stroke "$border" -draw "rectangle $l,2 $r,15")
  if [ "$i" = 2 ] || [ "$i" = 3 ]; then
    # Diagonal hatching (lines x + y = c) inside the frame.
    for ((c = l + 6; c < r + 13; c += 3)); do
      x0=$((c - 14 > l + 1 ? c - 14 : l + 1)); x1=$((c - 3 < r - 1 ? c - 3 : r - 1))
      draw+=(-stroke '#a0a0a0' -draw "line $x0,$((c - x0)) $x1,$((c - x1))")
    done
    draw+=(-fill none -stroke "$border" -draw "rectangle $l,2 $r,15")
  fi
  if [ "$i" = 0 ] || [ "$i" = 2 ] || [ "$i" = 4 ]; then
    draw+=(-fill none -stroke "$tick" -strokewidth 2 -draw "polyline $((x + 5)),8 $((x + 8)),12 $((x + 13)),5" -strokewidth 1)
  fi
done
# No smoothing: every pixel is either magenta or part of a picture.
convert -size 108x18 xc:'#ff00ff' +antialias "${draw[@]}" -type TrueColor BMP3:"$out"
