#!/bin/bash
# The main job: builds setup.exe, makes the sample product's distribution, and in a fresh Wine
# prefix installs it silently, changes it and removes it again, showing after each run what
# setup.exe showed (the test driver's transcript), its exit code, the files, the product record,
# the system pieces it installed (the gateway service, the shared COM control and its registration,
# the logon chain) and the setup log. Before the first run the distribution checker looks the
# distribution and its instructions files over.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/bootstrap.sh" || exit 1
build="$root/build/i686"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686.cmake" >/dev/null || exit 1
cmake --build "$build" -j"$(nproc)" --target setup checkdist testdriver servicestandin comstandin loginstandin rediststandin modulestandin >/dev/null || exit 1
"$root/tests/wine/make-template.sh" "$root/build/wine-template" || exit 1

work="$root/build/demo"
rm -rf "$work"; mkdir -p "$work"
prefix="$work/prefix"
cp -a "$root/build/wine-template" "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all LC_ALL=ru_RU.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
dist="$prefix/drive_c/Distribution"
# The product's programs are stand-ins of the project's own.
"$root/tools/make-sample-distribution.sh" "$build" "$dist" || exit 1
echo "=============== Checking the distribution before it is installed ==============="
echo "\$ checkdist.exe C:\\Distribution --instructions silent.ini --instructions addremove.ini --instructions remove.ini"
# Its findings name the scripts' own texts, in code page 1251.
wine "$build/tools/checkdist/checkdist.exe" 'C:\Distribution' --instructions silent.ini --instructions addremove.ini \
  --instructions remove.ini 2>&1 | tr -d '\r' | iconv -f cp1251 -t utf-8 -c
echo "--- exit code: ${PIPESTATUS[0]} (0 nothing found, 1 warnings only, 2 errors)"

# The stand-ins write down how they were started.
export REDIST_STANDIN_LOG='C:\redist-ran.log'
driver="$build/tools/testdriver/testdriver.exe"
product_key='HKLM\Software\Morvalen\Setup\Products\Morvalen-Gate'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Morvalen-Gate'
programs="$prefix/drive_c/Program Files (x86)"
[ -d "$programs" ] || programs="$prefix/drive_c/Program Files"
product="$programs/Morvalen/Gate"
# The administrator agrees to clear the product folder at the end of the removal.
printf 'match "остались файлы" press Yes\nmatch "будет удалена" press Yes\ndefault press OK\n' > "$work/answers.txt"

run() { # title, program (Windows path), arguments...
  local title="$1"; shift
  echo; echo "=============== $title ==============="
  echo "\$ $*"
  # Console output of the started programs (the self-deletion's batch file) is in code page 1251.
  wine "$driver" --script "$(winepath -w "$work/answers.txt")" --transcript "$(winepath -w "$work/transcript.txt")" \
    --timeout 300 -- "$@" > "$work/console.txt" 2>&1
  local rc=$?
  echo "--- what setup.exe showed:"
  cat "$work/transcript.txt"
  echo "--- exit code: $rc (low byte of the process exit code; the transcript's 'exit:' line has it whole)"
}

show_product() {
  echo "--- installed files:"
  if [ -d "$product" ]; then (cd "$product" && find . -type f | sort | sed 's/^\.\//  /'); else echo "  (no product folder)"; fi
  echo "--- product record:"
  if wine reg query "$product_key" /reg:32 >/dev/null 2>&1; then
    wine reg query "$product_key" /reg:32 2>/dev/null | tr -d '\r' | iconv -f cp1251 -t utf-8 | sed '/^$/d'
  else
    echo "  (none)"
  fi
}

show_entry() {
  echo "--- Programs and Features entry:"
  if wine reg query "$uninstall_key" /reg:32 >/dev/null 2>&1; then
    # reg.exe writes to a pipe in the OEM code page (866).
    wine reg query "$uninstall_key" /reg:32 2>/dev/null | tr -d '\r' | iconv -f cp866 -t utf-8 -c | sed '/^$/d'
  else
    echo "  (none)"
  fi
}

reg_value() { # key, value: the value's line, or "(none)"
  local line
  line=$(wine reg query "$1" /v "$2" /reg:32 2>/dev/null | tr -d '\r' | iconv -f cp1251 -t utf-8 | grep -i "^ *$2 " | head -n 1)
  [ -n "$line" ] && line=$(echo "$line" | sed 's/^ *//')
  echo "  $1 $2: ${line:-(none)}"
}

show_system() {
  echo "--- the gateway service (the service manager's record):"
  reg_value 'HKLM\System\CurrentControlSet\Services\MorvalenGate' ImagePath
  reg_value 'HKLM\System\CurrentControlSet\Services\MorvalenGate' Start
  echo "--- the shared COM control and the logon chain:"
  reg_value 'HKLM\Software\Morvalen\Windows\Setup\Modules\gategrid.ocx' Location
  reg_value 'HKLM\Software\Morvalen\Tests\ComStandIn' gategrid.ocx
  reg_value 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Winlogon' GinaDLL
  reg_value 'HKLM\SOFTWARE\Morvalen\IP-Kov' PrevGina
}

show_actions() {
  echo "--- shortcuts:"
  local found=0 wineuser
  wineuser=$(id -un)
  for dir in "$prefix/drive_c/users/$wineuser/AppData/Roaming/Microsoft/Windows/Start Menu/Programs" \
             "$prefix/drive_c/users/$wineuser/Desktop" "$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" \
             "$prefix/drive_c/users/Public/Desktop"; do
    [ -d "$dir" ] || continue
    while IFS= read -r f; do echo "  ${f#$prefix/drive_c/}"; found=1; done < <(find "$dir" -name '*.lnk' | grep -v -i 'wine' | sort)
  done
  [ $found = 1 ] || echo "  (none)"
  echo "--- what the redistributables and the module were started with:"
  for f in "$prefix/drive_c/redist-ran.log" "$prefix/drive_c/windows/modulestandin.log"; do
    [ -f "$f" ] && tr -d '\r' < "$f" | iconv -f cp1251 -t utf-8 -c | sed 's/^/  /'
  done
}

show_log() { # file, lines
  echo "--- end of $(basename "$1"):"
  if [ -f "$1" ]; then tail -n "$2" "$1" | tr -d '\r' | iconv -f cp1251 -t utf-8; else echo "  (none)"; fi
}

# "-r": services ask for a restart; the administrator restarts later (exit code -16 says so).
run "First installation (silent, typical)" 'C:\Distribution\setup.exe' -a silent.ini -r
show_product
show_entry
show_system
show_actions
show_log "$product/Setup.log" 25

run "Maintenance: add/remove from the product folder (drops the manual, the USB reader and the logon component)" 'C:\Program Files (x86)\Morvalen\Gate\Setup.exe' -a addremove.ini -r
show_product
show_entry
show_system
show_actions
show_log "$product/Setup.log" 20

run "Maintenance: remove everything from the product folder" 'C:\Program Files (x86)\Morvalen\Gate\Setup.exe' -a remove.ini -r
# The setup copy deletes itself through unsetup.bat once setup.exe has ended.
for _ in $(seq 1 30); do [ -e "$product/Setup.exe" ] || break; sleep 1; done
sleep 1
echo "--- console of unsetup.bat:"
tr -d '\r' < "$work/console.txt" | iconv -f cp1251 -t utf-8 -c | sed '/^$/d'
show_product
show_entry
show_system
show_actions
failed="$prefix/drive_c/windows/MorvalenSetup.log"
[ -f "$failed" ] && show_log "$failed" 40
wineserver -k 2>/dev/null
exit 0
