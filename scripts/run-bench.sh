#!/bin/sh
# Builds vxScan and runs the benchmark on the project's fake scanner.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$top/build" -j "$(nproc)" --target vxbench
export LD_LIBRARY_PATH="$top/build/sane-backends${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec "$top/build/bench/vxbench" "$@"
