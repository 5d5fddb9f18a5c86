#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it
# with the project's .clang-format; names the files.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || scripts/install-deps.sh
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror 2>/tmp/corvala-format.log; then
  grep -oE '^[^: ]+\.(cpp|h):[0-9]+' /tmp/corvala-format.log | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' >&2
  echo "run: git ls-files '*.cpp' '*.h' | xargs clang-format -i" >&2
  exit 1
fi
echo "format: clean"
