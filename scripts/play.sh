#!/usr/bin/env bash
# Installs what playing needs, builds vesk-game and the sample game, and plays.
# Usage: scripts/play.sh [GAME_FOLDER] [--test-play] [GAME_ARGUMENT...]
# Without GAME_FOLDER it plays the bundled sample game. --test-play stands for
# the editor's test-play switch (Test_Of_Main), which opens the debug keys;
# other arguments go to the game's own command line. A first argument that is
# no folder and none of the game's own is a folder misspelt, said at once.
set -euo pipefail
here="${BASH_SOURCE[0]%/*}"
[ "$here" != "${BASH_SOURCE[0]}" ] || here=.
root="$(cd "$here/.." && pwd)"
# The game folder is named from where the script was started, before it
# moves to the clone. A folder is the game whatever its name looks like. A
# path to something that is no folder (the game's Game.exe, say) still goes to
# vesk-game, which says what it is. Any other first argument that is no folder
# must be one of the game's own, or it is a folder misspelt: that is said
# before anything is installed or built.
game=""
if [ $# -gt 0 ]; then
  case "$1" in
    --test-play | Test_Of_Main | Use_Debug_Window | -f) ;;
    *)
      if [ -d "$1" ] || { [[ "$1" == */* ]] && [ -e "$1" ]; }; then
        game="$1"
      elif [[ "$1" == -* ]]; then
        echo "play.sh: unknown option '$1' (usage: scripts/play.sh [GAME_FOLDER] [--test-play] [GAME_ARGUMENT...])" >&2
        exit 2
      else
        echo "play.sh: $1: no such folder (name the game's folder, or give only the game's own arguments:" \
          "--test-play, Test_Of_Main, -f FOLDER)" >&2
        exit 2
      fi ;;
  esac
  if [ -n "$game" ]; then
    case "$game" in /*) ;; *) game="$PWD/$game" ;; esac
    shift
  fi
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
# The build runs only when a source is newer than the last one this script
# finished: asking the build tool whether anything is to do took 2.8-3.8 s
# (load 24-34 on 8 cores), looking for one newer file 0.04-0.09 s. The mark is taken before building, so a
# source saved during the build is built next time. The desktop icon is built
# too: `cmake --install build`, which the README offers next, installs it.
mark="$build/play-built.mark"
sources=(CMakeLists.txt src tools/gamebuild samples desktop)
if [ ! -f "$mark" ] || [ ! -x "$build/vesk-game" ] || [ ! -d "$build/samples/game/Data" ] ||
  [ -n "$(find "${sources[@]}" -newer "$mark" -print -quit)" ]; then
  touch "$mark.new"
  cmake --build "$build" -j "${VESK_JOBS:-$(nproc)}" --target vesk-game sample_game desktop_icon
  mv "$mark.new" "$mark"
fi

game="${game:-$build/samples/game}"
args=()
for a in "$@"; do
  if [ "$a" = "--test-play" ]; then args+=("Test_Of_Main"); else args+=("$a"); fi
done
exec "$build/vesk-game" "$game" ${args[@]+"${args[@]}"}
