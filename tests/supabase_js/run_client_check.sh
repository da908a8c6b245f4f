#!/usr/bin/env bash
# Installs the JavaScript client pinned by this folder's package-lock.json into a work folder (npm ci, so only the
# locked versions) and runs client_flow.mjs with it against a freshly started local backend.
# Usage: run_client_check.sh <halvane-local-backend program> <work folder>
# Exits 77, which CTest counts as skipped, when node or npm is missing.
set -euo pipefail
program=$1
work=$2
here=$(cd "${0%/*}" && pwd)
for tool in node npm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: '$tool' is not installed; scripts/install-deps.sh installs node and npm for the JavaScript client check"
    exit 77
  fi
done
echo "node $(node --version), npm $(npm --version)"
mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$here/client_flow.mjs" "$work/"
# A fresh install only when the lock file changed since the last one.
if ! cmp -s "$here/package-lock.json" "$work/node_modules/.installed-lock.json" 2>/dev/null; then
  (cd "$work" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  cp "$here/package-lock.json" "$work/node_modules/.installed-lock.json"
fi
cd "$work"
exec node client_flow.mjs "$program"
