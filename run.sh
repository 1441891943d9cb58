#!/usr/bin/env bash
# Builds Tarvik and starts it in a window.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
exec build/tarvik "$@"
