#!/usr/bin/env bash
# `bash build.sh play` and `play-handheld` build only the program they start
# and its pictures and sounds, then start it from the build folder. The
# script runs from a copy in a scratch folder, with stand-ins for cmake,
# dpkg-query (every package installed) and the two programs.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$1" "$work/build.sh"
mkdir -p "$work/bin" "$work/build"
printf '#!/bin/sh\necho "cmake $*" >> "%s/calls"\n' "$work" > "$work/bin/cmake"
printf '#!/bin/sh\nprintf "install ok installed"\n' > "$work/bin/dpkg-query"
for program in spotwen_desktop spotwen_handheld; do
  printf '#!/bin/sh\necho "%s started in ${PWD##*/}, window ${SPOTWEN_SIM_WINDOW:-unset}"\n' "$program" \
    > "$work/build/$program"
done
chmod +x "$work/bin/"* "$work/build/"*

failed=0
check() {  # mode, program, window setting
  rm -f "$work/calls"
  local out
  out=$(PATH="$work/bin:$PATH" bash "$work/build.sh" "$1" 2>&1) || { echo "FAIL $1: exit $?: $out"; failed=1; return; }
  if [ "$out" != "$2 started in build, window $3" ]; then
    echo "FAIL $1: started: $out"; failed=1
  fi
  local builds
  builds=$(grep -c -- '--build' "$work/calls" || true)
  if [ "$builds" != 1 ] || ! grep -Eq -- "^cmake --build build -j [0-9]+ --target $2 spotwen_assets\$" "$work/calls"; then
    echo "FAIL $1: built:"; cat "$work/calls"; failed=1
  fi
}
check play spotwen_desktop unset
check play-handheld spotwen_handheld 1
exit $failed
