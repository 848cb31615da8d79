#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Vuro Desktop needs.
# Does nothing when they are all present already.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld python3
  # Qt 6 and QCoro
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-declarative-dev qt6-declarative-dev-tools
  qt6-declarative-private-dev qt6-websockets-dev qt6-svg-dev qt6-image-formats-plugins
  qt6-qpa-plugins qt6-wayland qcoro-qt6-dev libgl-dev libvulkan-dev
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qtquick
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-shapes qml6-module-qttest qml6-module-qtcore
  qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel
  # libraries
  libsimdjson-dev nlohmann-json3-dev libcmark-gfm-dev libcmark-gfm-extensions-dev
  libsecret-1-dev libglib2.0-dev libicu-dev libgtest-dev libgmock-dev libbenchmark-dev
  # running and testing for real
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools desktop-file-utils
  libgl1-mesa-dri mesa-vulkan-drivers libxkbcommon-x11-0 fonts-dejavu-core xdotool
  # a real input method for the editor's input-method test
  ibus ibus-libpinyin
  nodejs
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# npm may come with a nodejs that bundles it
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
