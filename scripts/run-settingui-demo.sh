#!/bin/sh
# Builds the settings-dialog library and opens its dialog on the demo scanner
# of its scanner family (demo/pellion-scanner.txt) through a small host
# program. The settings file goes to build/demo-root/settingui.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$top/build" -j "$(nproc)" --target settingui-demo

export SANE_CONFIG_DIR="$top/demo"
export FAKESCAN_SCENARIO="$top/demo/pellion-scanner.txt"
export LD_LIBRARY_PATH="$top/build/sane-backends${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
config="$top/build/demo-root/settingui"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: opening the dialog on a virtual X display (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$top/build/demo/settingui-demo" fakescan:pellion "$config"
fi
exec "$top/build/demo/settingui-demo" fakescan:pellion "$config"
