#!/usr/bin/env bash
# Configures and builds into build/: the targets named as arguments, or
# everything (tests and benchmarks included) without arguments. With
# KELU_SANITIZE=1 everything is built with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
sanitize=OFF
if [ "${KELU_SANITIZE:-0}" = 1 ]; then
  build="$root/build-sanitize"
  sanitize=ON
  # The build lists each test program's cases by running it. Leaks are not
  # checked: Qt and the system libraries keep what they allocate to the end.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${KELU_BUILD_TYPE:-RelWithDebInfo}" \
  -DKELU_SANITIZE="$sanitize" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j"${KELU_JOBS:-$(nproc)}" "${targets[@]}"
