#!/usr/bin/env bash
# Fails, naming the files, when a C++ source is not laid out as .clang-format says.
# Mend them with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find src tests bench tools fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" 2>/dev/null || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "not formatted (clang-format -i):" "${bad[@]}" >&2
  exit 1
fi
echo "${#files[@]} files formatted"
