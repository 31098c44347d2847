#!/bin/sh
# Builds vxScan and starts it on the demo scanner: the project's fake
# document scanner (a feeder of 10 A4 sheets) beside SANE's own test backend.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$top/build" -j "$(nproc)"

root="$top/build/demo-root"
mkdir -p "$root/vxconfig"

export SANE_CONFIG_DIR="$top/demo"
export FAKESCAN_SCENARIO="$top/demo/scenario.txt"
export LD_LIBRARY_PATH="$top/build/sane-backends${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export VXSCAN_ROOT="$root"
export LOGNAME="${LOGNAME:-$(id -un)}"
export HOME="${HOME:-/root}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting vxScan on a virtual X display (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$top/build/vxscan/vxScan"
fi
exec "$top/build/vxscan/vxScan"
