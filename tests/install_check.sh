#!/usr/bin/env bash
# Installs the built game into a fresh prefix, starts the installed program from an unrelated
# folder (headless: SDL's dummy drivers, a temporary home and XDG folders), ends it with SIGTERM
# once it has read its configuration, and checks that it ended with status 0, that the install
# holds what a desktop needs, and that the program wrote nothing outside the player's folders.
# Usage: install_check.sh <build folder> <scratch folder>
set -euo pipefail
build=$1
scratch=$2
rm -rf "$scratch"
prefix=$scratch/prefix
mkdir -p "$scratch"/{home,config,data,state,runtime,cwd}
fail() { echo "install_check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/petalis lib/petalis/main.pak lib/petalis/config/config.cfg.xml \
  share/applications/petalis.desktop share/icons/hicolor/32x32/apps/petalis.png; do
  [ -e "$prefix/$file" ] || fail "the install lacks $file"
done
entry=$prefix/share/applications/petalis.desktop
grep -qx 'Exec=petalis' "$entry" || fail "the desktop entry does not start petalis"
# The entry names the icon the install put in the icon theme.
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -e "$prefix/share/icons/hicolor/32x32/apps/$icon.png" ] ||
  fail "the desktop entry's icon '$icon' is not installed"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "the desktop entry is not valid"
fi
# The link on the path reaches the program, also when the prefix is reached through another path.
[ -x "$(readlink -f "$prefix/bin/petalis")" ] || fail "bin/petalis does not lead to the program"
before=$(cd "$prefix" && find . -type f -printf '%p %s %T@\n' | sort)

cd "$scratch/cwd"
mkdir -p "$scratch/tmp"
env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$scratch/home" \
  XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
  XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/runtime" TMPDIR="$scratch/tmp" \
  "$prefix/bin/petalis" &
pid=$!
# The user configuration is written once the start-up has read the application's.
user_config=$scratch/data/Kestrova17/Petalis2/config/config_user.cfg.xml
for _ in $(seq 600); do
  [ -e "$user_config" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -e "$user_config" ] || { kill -KILL "$pid" 2>/dev/null; fail "the installed game did not start"; }
sleep 1
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the installed game ended with status $status"

after=$(cd "$prefix" && find . -type f -printf '%p %s %T@\n' | sort)
[ "$before" = "$after" ] || fail "the game wrote into its install: $(diff <(echo "$before") <(echo "$after"))"
[ -z "$(ls -A "$scratch/cwd")" ] || fail "the game wrote into the folder it was started from"
# The home folder is reached only through the XDG folders, which lie elsewhere here.
[ -z "$(ls -A "$scratch/home")" ] || fail "the game wrote into the home folder: $(ls -A "$scratch/home")"
[ -z "$(ls -A "$scratch/tmp")" ] || fail "the game left files in the temporary folder: $(ls -A "$scratch/tmp")"
[ -e "$scratch/config/Kestrova17/Petalis2/settings.ini" ] || fail "no settings in the config folder"
echo "install_check: installed, started from another folder, ended cleanly"
