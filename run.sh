#!/usr/bin/env bash
# Builds Tarvik and starts it in a window, in the folder it was started from: that is where the
# PC pane begins, and where gets and captures land.
set -euo pipefail
tree=$(cd "$(dirname "$0")" && pwd)
bash "$tree/scripts/setup.sh"
exec "$tree/build/tarvik" "$@"
