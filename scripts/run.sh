#!/usr/bin/env bash
# Sets up, builds, creates the demo database when it is missing, records it in
# the project-local settings and starts the client on it; with the first
# argument "kelumanage", the administration tool instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
# Only the programs and the demo tool: the tests and benchmarks are built by
# scripts/test.sh. Ninja shows each step as [done/total].
echo "Building the programs and the demo tool (the first time takes a while; see README)..."
bash "$root/scripts/build.sh" keludesk kelumanage update keluconnect kelu-demodb

local_dir="$root/.local"
export KELU_CONFIG_DIR="$local_dir/config"
mkdir -p "$KELU_CONFIG_DIR"
chmod 700 "$KELU_CONFIG_DIR"
demo="$local_dir/demo.db"
bin="$root/build/bin"
# The Excel export proposes workbooks in the program folder's Excel folder.
mkdir -p "$bin/Excel"
if [ ! -f "$demo" ]; then
  echo "Creating the demo database $demo..."
  "$bin/kelu-demodb" --sqlite "$demo"
fi
"$bin/kelu-demodb" --record "Provider=SQLite;Password=;Persist Security Info=True;User ID=;Initial Catalog=;Data Source=$demo"
if [ "${1:-}" = kelumanage ]; then
  shift
  exec "$bin/kelumanage" "$@"
fi
exec "$bin/keludesk" "$@"
