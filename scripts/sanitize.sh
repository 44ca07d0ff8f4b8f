#!/usr/bin/env bash
# Builds and runs the tests under the sanitizers, each in its own build folder (everything, JUCE
# included, is rebuilt there):
#   asan  AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, built with clang 14
#         in build-asan; the whole suite.
#   tsan  ThreadSanitizer, built with g++ in build-tsan; the tests labelled model, dsp or gui,
#         with the randomised stress runs lengthened (QOR_STRESS_SCALE, 20 unless set).
# Runs both unless told which: scripts/sanitize.sh [asan] [tsan]. Extra arguments after "--" go
# to ctest (e.g. -- -R engine). Exits non-zero on a failing test or any sanitizer report, leaks
# included, also from a program whose exit status no test looks at (every report is written to a
# log below the build folder and listed at the end). Never run by scripts/test.sh or CI.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

halves=()
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    asan|tsan) halves+=("$1") ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "usage: $0 [asan] [tsan] [-- ctest arguments]" >&2; exit 2 ;;
  esac
  shift
done
[ ${#halves[@]} -gt 0 ] || halves=(asan tsan)

bash "$ROOT/scripts/setup.sh"

failed=()

# run_half <name> <build folder> <ctest label regex or empty> <cmake arguments...>
run_half() {
  local name="$1" dir="$2" labels="$3"
  shift 3
  local logs="$dir/sanitizer-logs"

  echo "sanitize: $name: building in $dir"
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" --parallel "$JOBS"

  rm -rf "$logs"
  mkdir -p "$logs"
  local label_args=()
  [ -n "$labels" ] && label_args=(-L "$labels")

  echo "sanitize: $name: running the tests"
  local status=0
  (cd "$dir" && ctest --output-on-failure --parallel "$JOBS" "${label_args[@]}" "${ctest_args[@]}") || status=$?

  local reports
  reports=$(find "$logs" -type f | sort)
  if [ -n "$reports" ]; then
    echo "sanitize: $name: sanitizer reports:"
    for f in $reports; do
      echo "---- $f"
      cat "$f"
    done
    status=1
  fi
  if [ "$status" -ne 0 ]; then
    failed+=("$name")
  fi
}

for half in "${halves[@]}"; do
  case "$half" in
    asan)
      if ! command -v clang++-14 >/dev/null; then
        echo "sanitize: asan needs clang 14 (apt-get install clang-14)" >&2
        exit 1
      fi
      logs="$ROOT/build-asan/sanitizer-logs"
      # A finding stops the program that made it (the build sets -fno-sanitize-recover).
      export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:log_path=$logs/asan"
      export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan"
      CC=clang-14 CXX=clang++-14 run_half asan "$ROOT/build-asan" "" -DQOR_SANITIZE_ADDRESS=ON
      unset ASAN_OPTIONS UBSAN_OPTIONS
      ;;
    tsan)
      logs="$ROOT/build-tsan/sanitizer-logs"
      export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_path=$logs/tsan"
      export QOR_STRESS_SCALE="${QOR_STRESS_SCALE:-20}"
      CC=gcc CXX=g++ run_half tsan "$ROOT/build-tsan" 'model|dsp|gui' -DQOR_SANITIZE_THREAD=ON
      unset TSAN_OPTIONS
      ;;
  esac
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "sanitize: not clean: ${failed[*]}" >&2
  exit 1
fi
echo "sanitize: clean: ${halves[*]}"
