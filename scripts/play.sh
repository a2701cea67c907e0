#!/usr/bin/env bash
# Installs what playing needs, builds vesk-game and the sample game, and plays.
# Usage: scripts/play.sh [GAME_FOLDER] [--test-play] [GAME_ARGUMENT...]
# Without GAME_FOLDER it plays the bundled sample game. --test-play stands for
# the editor's test-play switch (Test_Of_Main), which opens the debug keys;
# other arguments go to the game's own command line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The game folder is named from where the script was started, before it
# moves to the clone. A name with a '/' that is no folder still goes to
# vesk-game, which says what is wrong with it.
game=""
if [ $# -gt 0 ] && [ "$1" != "--test-play" ] && { [ -d "$1" ] || [[ "$1" == */* ]]; }; then
  case "$1" in
    /*) game="$1" ;;
    *) game="$PWD/$1" ;;
  esac
  shift
fi
cd "$root"
bash scripts/install-deps.sh play
build="$root/build"
# A configured tree is only built: configure again only when there is none.
# The build regenerates itself when a CMakeLists.txt changed. A tree made here
# leaves the tests and benchmarks out; scripts/test.sh turns them on.
if [ ! -f "$build/CMakeCache.txt" ] || [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_TESTS=OFF -DVESK_BENCH=OFF >/dev/null
fi
# The desktop icon too: `cmake --install build`, which the README offers next,
# installs it and fails when it was never drawn.
cmake --build "$build" -j "${VESK_JOBS:-$(nproc)}" --target vesk-game sample_game desktop_icon

game="${game:-$build/samples/game}"
args=()
for a in "$@"; do
  if [ "$a" = "--test-play" ]; then args+=("Test_Of_Main"); else args+=("$a"); fi
done
exec "$build/vesk-game" "$game" ${args[@]+"${args[@]}"}
