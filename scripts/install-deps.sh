#!/usr/bin/env bash
# Installs every Debian package Halvane needs to build, run and test. Safe to run again.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev
  libqt6sql6-sqlite libqt6svg6 qtkeychain-qt6-dev libsecret-1-0 gnome-keyring
  libgl-dev libxkbcommon-dev libxcb1-dev libxcb-keysyms1-dev libxcb-xfixes0-dev libxcb-sync-dev
  libglib2.0-dev libglib2.0-bin gnome-settings-daemon-common
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-material-design-icons-iconfont fonts-noto-color-emoji
  xvfb xauth openbox trayer imagemagick xdotool x11-utils desktop-file-utils xclip xcompmgr
  librsvg2-bin
  libical-dev libpsl-dev
  dbus dbus-x11 pulseaudio pulseaudio-utils
  appstream dpkg-dev
  nodejs npm
  qt6-wayland xdg-desktop-portal weston xwayland
  xdg-desktop-portal-kde libkf5globalaccel-bin
  chromium firefox-esr zip
)
# One dpkg-query for the whole list (one per package took about 19 s); a package dpkg has never heard of is simply
# not in its answer.
declare -A installed=()
while read -r name status; do
  [ "$status" = installed ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  # Some Node.js builds (NodeSource's) carry npm inside their nodejs package and conflict with Debian's npm.
  [ "$p" = npm ] && command -v npm >/dev/null 2>&1 && continue
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if ((${#missing[@]})); then
  [ "$(id -u)" -eq 0 ] && SUDO= || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
