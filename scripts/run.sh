#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the application.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/setup.sh"
configure_and_build
exec "$BUILD_DIR/app/vantrel-dravo" "$@"
