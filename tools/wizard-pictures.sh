#!/bin/bash
# Takes the pictures of docs/wizard.md from a real interactive run: builds setup.exe, the test
# driver and the stand-ins, makes the sample product's distribution, runs its first installation
# and then its maintenance run in one prefix under Xvfb (tools/box-pictures.sh) with the answers
# of docs/wizard/answers.txt, and keeps the pictures those answers name as small PNG files in
# docs/wizard/. Look at every picture before committing it.
# Usage: tools/wizard-pictures.sh [build-dir]
# Needs cmake and mingw-w64, Wine, Xvfb (xvfb-run), ImageMagick and gcab.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/i686}"
docs="$root/docs/wizard"
answers="$docs/answers.txt"

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686.cmake" >/dev/null
cmake --build "$build" -j3 --target setup testdriver testdriverhook servicestandin comstandin loginstandin \
  rediststandin modulestandin >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The About box is opened from the system menu, which needs a driver that posts its commands.
if ! grep -q '`syscommand N`' "$root/tools/testdriver/README.md"; then
  echo "this test driver posts no system menu commands: no picture of the About box" >&2
  grep -v ' syscommand ' "$answers" > "$work/answers.txt"
  answers="$work/answers.txt"
fi

# Both runs in one prefix: the maintenance run needs the installed product, which the first run
# puts in its default folder (the destination page's proposal).
# The Start-menu folder the installation opens is closed again (asked to, as its close box
# does): the screen holds no window manager, and it would lie over the maintenance wizard.
printf '%s\r\n' 'C:\Distribution\setup.exe' \
  'taskkill /im explorer.exe' '"%ProgramFiles%\Morvalen\Gate\Setup.exe" -u' > "$work/runs.bat"
"$root/tools/box-pictures.sh" -b "$build" -d -s "$answers" "$work/boxes" -- "$work/runs.bat" >/dev/null
transcript="$work/boxes/transcript.txt"
if grep -q '^crash:' "$transcript"; then
  grep '^crash:' "$transcript" >&2
  exit 1
fi

# "# picture: NAME" names the box answered by the next rule; a rule used more than once names its
# first box. The picture of every such box goes to docs/wizard/NAME.png.
mkdir -p "$docs"
awk '/^# picture: / { name = $3; next } /^#/ || /^[[:space:]]*$/ { next } name != "" { print NR, name; name = "" }' \
  "$answers" > "$work/names.txt"
missing=0
while read -r line name; do
  picture="$(awk -v rule="rule: $line" '/^box / { r = 0 } $0 == rule { r = 1 }
    /^picture: / && r { print substr($0, 10); exit }' "$transcript")"
  if [ -z "$picture" ] || [ ! -f "$work/boxes/$picture" ]; then
    echo "no picture for $name (rule of line $line answered no box)" >&2
    missing=$((missing + 1))
    continue
  fi
  convert "$work/boxes/$picture" -strip "PNG8:$docs/$name.png"
  echo "$docs/$name.png: $(identify -format '%wx%h' "$docs/$name.png") ($picture)"
done < "$work/names.txt"
grep -E '^(note|exit):' "$transcript" >&2 || true
[ "$missing" -eq 0 ] || echo "$missing pictures missing (pages this product's wizard does not show?)" >&2
