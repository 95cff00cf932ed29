#!/bin/sh
# A start that cannot make its window: the desktop program ends with exit code
# 1 and prints one line that names the display it tried, with no display set
# and with one that does not exist (no Wayland runtime folder either, so no
# probe warnings). A program that runs on is stopped after the tests' wait
# limit (60 s, as in platform/testing/wait_limits.h).
# Usage: failed_start_test.sh <spotwen_desktop> <scratch folder>
program=$1
folder=$2
status=0

check() {
    name=$1
    expected=$2
    shift 2
    output=$(cd "$folder" && env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
        TMPDIR="$folder" "$@" timeout 60 "$program" 2>&1)
    code=$?
    lines=$(printf '%s\n' "$output" | wc -l)
    if [ "$code" -ne 1 ]; then
        echo "$name: exit code $code, expected 1"
        status=1
    fi
    if [ "$lines" -ne 1 ] || ! printf '%s\n' "$output" | grep -qF "$expected"; then
        echo "$name: expected one line with '$expected', got:"
        printf '%s\n' "$output"
        status=1
    fi
}

check "no DISPLAY" "Spotwen: the window could not be created: no display (DISPLAY is not set)" env -u DISPLAY
check "a display that does not exist" \
    'Spotwen: the window could not be created: display ":65533" could not be opened' env DISPLAY=:65533
exit $status
