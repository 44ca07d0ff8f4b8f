#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/setup.sh"
configure_and_build
cd "$BUILD_DIR"
ctest --output-on-failure --parallel "$JOBS" "$@"
