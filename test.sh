#!/usr/bin/env bash
# Builds Tarvik and runs every test; one that could not run here (root may write any file, a
# machine without a display) is named at the end with the reason it gave.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest --test-dir build --output-on-failure -j"${JOBS:-$(nproc)}" 2>&1 | tee "$log" || status=$?
mapfile -t skipped < <(sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$log")
if [ ${#skipped[@]} -gt 0 ]; then
  echo "test.sh: ${#skipped[@]} tests skipped, so not every test ran:"
  for name in "${skipped[@]}"; do
    # The line after gtest's "Skipped" in the test's own output is the reason it gave.
    reason=$(awk -v test="$name" '
      $0 ~ "^[0-9]+/[0-9]+ Test: " && $NF == test { mine = 1; next }
      mine && /: Skipped$/ { getline; print; exit }
      mine && /^<end of output>/ { exit }' build/Testing/Temporary/LastTest.log)
    echo "  $name: ${reason:-no reason given}"
  done
  if [ "$(id -u)" -eq 0 ]; then
    echo "test.sh: as an ordinary user they run (bash .ci/run runs the suite as one, tarvik-ci)"
  fi
fi
exit "$status"
