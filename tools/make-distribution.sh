#!/bin/bash
# Builds a distribution folder from a product's source tree: scripts and texts go from UTF-8
# to the ANSI code page 1251 as the product ships them; setup.exe and other files are copied.
# Usage: make-distribution.sh <product-source> <distribution-folder> <setup.exe>
set -euo pipefail
src="$1"; dst="$2"; exe="$3"
rm -rf "$dst"; mkdir -p "$dst"
(cd "$src" && find . -type f ! -name '*.md' ! -name 'base-users.txt') | while read -r f; do
  mkdir -p "$dst/$(dirname "$f")"
  case "$f" in
    *.inf|*.txt|*.ini) iconv -f utf-8 -t cp1251 "$src/$f" > "$dst/$f" ;;
    *) cp "$src/$f" "$dst/$f" ;;
  esac
done
cp "$exe" "$dst/setup.exe"
