#!/bin/sh
# Installs the Debian 12 packages that building, running and testing need;
# only what is missing, so a second run costs nothing.
set -eu

PACKAGES="g++ cmake make pkg-config
qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libgl-dev libgl1-mesa-dev qt6-translations-l10n
libsane-dev libsane1 sane-utils
libsqlite3-dev libopencv-dev libfreeimage-dev libjpeg62-turbo-dev
libqpdf-dev libtiff-dev img2pdf poppler-utils libtiff-tools qt6-image-formats-plugins
fonts-wqy-microhei xvfb xauth"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages:$missing (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  # shellcheck disable=SC2086
  apt-get install -y --no-install-recommends $missing
fi
