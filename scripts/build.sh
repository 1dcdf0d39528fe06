#!/usr/bin/env bash
# Configures and builds into build/: the targets named as arguments, or
# everything (tests and benchmarks included) without arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE="${KELU_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$root/build" -j"${KELU_JOBS:-$(nproc)}" "${targets[@]}"
