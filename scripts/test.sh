#!/usr/bin/env bash
# The whole test suite from a fresh clone: installs the packages, configures, builds, runs ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export QTWEBENGINE_DISABLE_SANDBOX=1
jobs=$(nproc)
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --test-dir build/default --output-on-failure -j "$jobs" --timeout 600
