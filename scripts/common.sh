# Shared by the build scripts: the source and build folders, and the parallelism.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${QOR_BUILD_DIR:-$ROOT/build}"
JOBS="${QOR_JOBS:-$(nproc)}"

configure_and_build() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$BUILD_DIR" --parallel "$JOBS"
}
