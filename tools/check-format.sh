#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what the checked-in .clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc' | xargs -0 -r "$format" --dry-run -Werror
