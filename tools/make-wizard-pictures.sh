#!/bin/bash
# Draws the wizard's side pictures (148 x 315, 256 colours) and the completion icon into
# resources/. Run again after changing the artwork and commit the results.
# Needs ImageMagick 6 (convert).
set -eu
out=${1:-$(dirname "$0")/../resources}

# Most pages: a deep blue field with a row of rising squares.
convert -size 148x315 gradient:'#12305e'-'#5b8fd0' \
  -fill '#ffffff30' -draw 'rectangle 20,220 44,244' -draw 'rectangle 52,190 76,244' \
  -draw 'rectangle 84,160 108,244' -fill '#ffffff60' -draw 'rectangle 20,252 128,256' \
  -fill '#e8eef8' -draw 'circle 74,80 74,40' -fill '#12305e' -draw 'circle 74,80 74,56' \
  -type Palette -colors 256 -compress None BMP3:"$out/side.bmp"

# The last page: the same field in green with a tick.
convert -size 148x315 gradient:'#1a4a2a'-'#6cc08a' \
  -fill '#ffffff40' -draw 'rectangle 20,252 128,256' \
  -stroke '#f4fff6' -strokewidth 10 -fill none -draw 'polyline 40,150 66,178 112,112' \
  -type Palette -colors 256 -compress None BMP3:"$out/finish.bmp"

# The completion icon: a green disc with a white tick, 32 and 16 pixels.
for size in 32 16; do
  s=$((size - 2)); w=$((size / 8))
  convert -size ${size}x${size} xc:none -fill '#2e8b57' -draw "circle $((size/2)),$((size/2)) $((size/2)),1" \
    -stroke white -strokewidth $w -fill none \
    -draw "polyline $((size*5/16)),$((size/2)) $((size*7/16)),$((size*11/16)) $((size*23/32)),$((size*5/16))" \
    -type Palette -colors 256 "/tmp/completion-$size-$$.png"
done
convert "/tmp/completion-32-$$.png" "/tmp/completion-16-$$.png" "$out/completion.ico"
rm -f "/tmp/completion-32-$$.png" "/tmp/completion-16-$$.png"
