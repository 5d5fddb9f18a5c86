#!/usr/bin/env bash
# Installs what is missing, builds the program alone (not the tests and
# benchmarks, which scripts/test.sh builds) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target corvala -j "$(nproc)"
exec build/src/corvala "$@"
