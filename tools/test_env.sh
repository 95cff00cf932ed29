# How the tests run, shared by build.sh's test step, tools/random_order.sh and
# tools/busy_machine.sh. Sourced, not run.

# One X server for the run. By default it resets whenever its last client
# leaves, and a test that connects during that reset finds no display:
# -noreset keeps it up between the parallel tests' windows. Tests that hold
# keys or the pointer start a server of their own beside it.
ctest_under_xvfb() {  # ctest arguments...
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ctest "$@"
}

# GCC 12's sanitizer runtime can take a loaded library's thread-local
# block for an old glibc layout when it intercepts __tls_get_addr; the
# leak checker's tracer then faults at exit. Leak checking stays on.
with_sanitizer_options() {  # command...
  local tools
  tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  ASAN_OPTIONS=abort_on_error=1:intercept_tls_get_addr=0 \
    LSAN_OPTIONS=suppressions=$tools/lsan_suppressions.txt:print_suppressions=0:intercept_tls_get_addr=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "$@"
}

# ctest under the X server for one built tree, with the sanitizer options when
# the tree was built with SPOTWEN_SANITIZE.
ctest_tree_under_xvfb() {  # tree, ctest arguments...
  local tree=$1
  shift
  if grep -q '^SPOTWEN_SANITIZE:BOOL=ON' "$tree/CMakeCache.txt"; then
    with_sanitizer_options ctest_under_xvfb --test-dir "$tree" "$@"
  else
    ctest_under_xvfb --test-dir "$tree" "$@"
  fi
}
