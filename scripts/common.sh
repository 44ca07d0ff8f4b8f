# Shared by the build scripts: the source and build folders, and the parallelism.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${QOR_BUILD_DIR:-$ROOT/build}"
JOBS="${QOR_JOBS:-$(nproc)}"

# The precompiled headers pay only while few compilers run at once (cmake/QorPch.cmake).
if [ "$JOBS" -le 4 ]; then PCH=ON; else PCH=OFF; fi

configure_and_build() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_PRECOMPILED_HEADERS="$PCH" "$@"
  # The test programs first (a compile error in them shows before the benchmarks are built), then
  # everything else: the benchmarks and tools are still built every time, so they do not rot.
  cmake --build "$BUILD_DIR" --parallel "$JOBS" --target qor_tests
  cmake --build "$BUILD_DIR" --parallel "$JOBS"
}
