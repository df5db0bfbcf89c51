#!/bin/bash
# Every source of a layer folder includes only its own folder and the layers below it, so that
# the folders form no cycle: base <- script <- components <- engine <- integration <- wizard <- app,
# and base <- keystore <- engine. resources/ holds only the resource ids, which any layer may use; the fuzzers are host tools.
# Usage: check-layer-includes.sh <source root>
set -u
root=${1:?source root}
declare -A below=(
  [base]="base resources"
  [script]="base script resources"
  [components]="base script components resources"
  [keystore]="base keystore resources"
  [engine]="base script components keystore engine resources"
  [integration]="base script components keystore engine integration resources"
  [wizard]="base script components keystore engine integration wizard resources"
  [app]="base script components keystore engine integration wizard app resources"
)
status=0
for layer in "${!below[@]}"; do
  [ -d "$root/$layer" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    target=$(sed -n 's/.*#include "\([^/"]*\)\/.*/\1/p' <<<"$hit")
    [ -n "$target" ] || continue
    case " ${below[$layer]} " in
      *" $target "*) ;;
      *) echo "${file#$root/} reaches up into $target/: $layer/ may use only ${below[$layer]}"; status=1 ;;
    esac
  done < <(grep -rn --include='*.h' --include='*.cpp' --exclude-dir=fuzz '#include "[^"]*/' "$root/$layer")
done
[ $status -eq 0 ] && echo "every layer includes only itself and the layers below it"
exit $status
