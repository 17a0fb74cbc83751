#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the tests.
#   scripts/test.sh            the default build
#   scripts/test.sh asan       AddressSanitizer + UndefinedBehaviorSanitizer
#   scripts/test.sh tsan       ThreadSanitizer
# Extra arguments go to ctest (for example: -L foundation).
set -euo pipefail
cd "$(dirname "$0")/.."

preset="${1:-default}"
shift || true

scripts/install-dependencies.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
jobs=$(nproc)
ctest --test-dir "build/$preset" --output-on-failure -j "$jobs" -LE sweep "$@"
