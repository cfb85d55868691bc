#!/usr/bin/env bash
# The main job: builds both programs and runs the whole system against the demo network.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
echo "Built vidora and Loading. The end-to-end demo (demo site, mirrors, stand-in Player and"
echo "screenshots of every window) arrives with the demo network."
