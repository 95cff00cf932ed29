#!/usr/bin/env bash
# One entry point for people and CI:
#   bash build.sh play   install what is missing, build, start the game
#   bash build.sh play-handheld   the same for the handheld program in its window
#   bash build.sh test   install what is missing, build, run every test, then
#                        build and run them again under ASan and UBSan, and
#                        the network tests once more under TSan
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev
  libsdl2-dev libgl1-mesa-dri libgl-dev libpng-dev zlib1g-dev liblzo2-dev
  libsdl1.2-dev libsdl-mixer1.2-dev xvfb xauth xdotool
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  x11-apps  # xwd: the real-time smoke test's screenshots
  libosmesa6-dev  # the Mesa reference of the rasterizer benchmark
  libbenchmark-dev libboost-graph-dev)  # the path benchmark and its Boost.Graph reference

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

jobs() { nproc 2>/dev/null || echo 2; }

configure_and_build() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(jobs)"
}

# The network thread shares each session with the main thread: its test
# program (sessions and the network library) runs once more under TSan.
run_thread_checked_tests() {
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPOTWEN_TSAN=ON \
    -DSPOTWEN_BENCH=OFF >/dev/null
  cmake --build build-tsan -j "$(jobs)" --target net_tests
  TSAN_OPTIONS=halt_on_error=1 \
    ctest --test-dir build-tsan/net -j "$(jobs)" --output-on-failure --timeout 300
}

# Under the X server and with the options of tools/test_env.sh.
run_tests() {  # dir
  ctest_under_xvfb --test-dir "$1" -j "$(jobs)" --output-on-failure --timeout 300
}

case "${1:-play}" in
  play)
    install_missing
    # Only the program and its pictures and sounds: the tests wait for `test`.
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "$(jobs)" --target spotwen_desktop spotwen_assets
    cd build && exec ./spotwen_desktop
    ;;
  play-handheld)
    install_missing
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "$(jobs)" --target spotwen_handheld spotwen_assets
    cd build && SPOTWEN_SIM_WINDOW=1 exec ./spotwen_handheld
    ;;
  test)
    install_missing
    source tools/test_env.sh
    configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    run_tests build
    configure_and_build build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPOTWEN_SANITIZE=ON -DSPOTWEN_BENCH=OFF
    with_sanitizer_options run_tests build-sanitize
    run_thread_checked_tests
    ;;
  *)
    echo "usage: bash build.sh [play|play-handheld|test]" >&2
    exit 2
    ;;
esac
