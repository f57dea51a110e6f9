#!/usr/bin/env bash
# Installs, on Debian 12, every package the project needs to build, test and play.
# Packages already present are left alone; nothing is installed twice. When everything is
# installed the check is one package-database query and says nothing.
set -euo pipefail

packages=(
  # tool chain
  build-essential g++ clang libclang-rt-14-dev lld cmake ninja-build pkg-config git
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # reference libraries the benchmarks compare against
  libpixman-1-dev libpugixml-dev
  # formatting and static checks run by the test command
  clang-format clang-tidy
  # window, input, sound, OpenGL
  libsdl2-dev libegl-dev libgl-dev libgles-dev libegl1-mesa-dev libgl1-mesa-dri mesa-utils
  # the desktop's idle time and screen saver (X11's screen-saver extension)
  libx11-dev libxss-dev
  # images, compression, fonts
  zlib1g-dev libpng-dev libjpeg-dev libwebp-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  # audio and video decoders
  libogg-dev libvorbis-dev libtheora-dev
  # shared pointers, function objects, lexical cast
  libboost-dev
  # the HTTP transfer (connect-only libcurl, TLS through OpenSSL)
  libcurl4-openssl-dev ca-certificates
  # symbol names and source lines of the crash report
  libdw-dev libelf-dev
  # the data set's generators (tools/dataset)
  python3-pil python3-numpy
  # headless display for the window tests, a window manager for the full-screen test, and the
  # X library the program tests ask the server with (to find and close the game's message box)
  xvfb xauth openbox libx11-dev
)

# One query for the whole list: a line "<package> <status>" for every package the database
# knows (unknown ones only complain on the error stream, which is dropped).
declare -A installed=()
while read -r name want flag state; do
  if [ "$want $flag $state" = "install ok installed" ]; then
    installed["${name%%:*}"]=1
  fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)

missing=()
for p in "${packages[@]}"; do
  if [ -z "${installed[$p]:-}" ]; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
