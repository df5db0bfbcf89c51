#!/bin/bash
# Makes the sample product's distribution with the project's stand-ins in place of its programs:
# a service, a COM control, a logon loader, a module and two redistributables (one in the redist
# folder, one packed in redist1.cab).
# Usage: make-sample-distribution.sh <build-dir> <distribution-folder>
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
dist="$2"
"$root/tools/make-distribution.sh" "$root/sample" "$dist" "$build/bin/setup.exe"
mkdir -p "$dist/Logon" "$dist/redist"
cp "$build/tools/servicestandin/servicestandin.exe" "$dist/Core/gatesvc.exe"
cp "$build/tools/comstandin/comstandin.dll" "$dist/Client/gategrid.ocx"
cp "$build/tools/loginstandin/load_kov.dll" "$dist/Logon/load_kov.dll"
cp "$build/tools/modulestandin/modulestandin.exe" "$dist/Core/KestrelSrv.exe"
cp "$build/tools/rediststandin/rediststandin.exe" "$dist/redist/runtime.exe"
cab="$(mktemp -d)"
trap 'rm -rf "$cab"' EXIT
cp "$build/tools/rediststandin/rediststandin.exe" "$cab/cabprog.exe"
(cd "$cab" && gcab -c -n "$dist/redist1.cab" cabprog.exe)
