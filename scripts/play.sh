#!/usr/bin/env bash
# Installs what is missing, builds, and plays the bundled sample game.
# Extra arguments go to the game's own command line; --test-play stands for
# the editor's test-play switch (Test_Of_Main), which opens the debug keys.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
game="$root/build/samples/game"
if [ ! -d "$game" ]; then
  # No sample game is built yet: run in an empty game folder.
  game="$root/build/play-empty"; mkdir -p "$game"
fi
args=()
for a in "$@"; do
  if [ "$a" = "--test-play" ]; then args+=("Test_Of_Main"); else args+=("$a"); fi
done
cd "$game"
exec "$root/build/vesk-game" ${args[@]+"${args[@]}"}
