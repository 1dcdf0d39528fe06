#!/usr/bin/env bash
# Sets up, builds and runs every test. Starts a throw-away PostgreSQL server on
# 127.0.0.1 for the data-layer tests and stops it at the end, also on failure.
# KELU_SANITIZE=1 builds and runs them under AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-sanitize/ (a full build of its own);
# any report fails its test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build="$root/build"
if [ "${KELU_SANITIZE:-0}" = 1 ]; then
  build="$root/build-sanitize"
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
fi

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
pgdir=$(mktemp -d /tmp/kelu-pg.XXXXXX)
port=$((20000 + RANDOM % 20000))
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
stop_pg() {
  as_pg "$pgbin/pg_ctl" -D "$pgdir/data" -m fast stop >/dev/null 2>&1 || true
  rm -rf "$pgdir"
}
trap stop_pg EXIT
[ "$(id -u)" -eq 0 ] && chown postgres "$pgdir"
as_pg "$pgbin/initdb" -D "$pgdir/data" -A trust -U postgres -E UTF8 >/dev/null
as_pg "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/log" \
  -o "-p $port -k $pgdir -c listen_addresses=127.0.0.1 -c fsync=off" -w start >/dev/null
# Extensions are per database; made once here, since tests running side by
# side would race to create them.
as_pg psql -q -h 127.0.0.1 -p "$port" -U postgres -d postgres \
  -c "create extension if not exists citext" >/dev/null
export KELU_TEST_PG="Provider=PostgreSQL;Password=;Persist Security Info=True;User ID=postgres;Initial Catalog=postgres;Data Source=127.0.0.1,$port"

export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j"${KELU_JOBS:-$(nproc)}" "$@"
