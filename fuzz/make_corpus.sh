#!/usr/bin/env bash
# Regenerates the fuzz seeds that vesk-gamebuild makes: data files, database
# and common-event bodies, ".common" files and command lists, written into
# fuzz/corpus/<target>/ (files of the same names are replaced; hand-written
# seeds stay). Usage: fuzz/make_corpus.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
gamebuild="$build/tools/gamebuild/vesk-gamebuild"
[ -x "$gamebuild" ] || { echo "no $gamebuild: build the tree first" >&2; exit 2; }
corpus="$root/fuzz/corpus"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Data files of every kind here have a 10-byte header; with seeds 0, 0, 0 the
# body after it is stored as it is read.
body() { tail -c +11 "$1" >"$2"; }
# A ".common" file holding one event named "c": magic and count (8 bytes), the
# record's fixed fields (16), then the name (4 + 2); its command list follows.
command_list() { tail -c +31 "$1" >"$2"; }
build_game() { "$gamebuild" build "$work/$1.json" "$work/$1" >/dev/null; }

mkdir -p "$corpus"/{fuzz_gamedata_envelope,fuzz_database,fuzz_commonevent,fuzz_event_command}

# ---- the sample game -----------------------------------------------------------
"$gamebuild" build "$root/samples/sample_game.json" "$work/sample" >/dev/null
basic="$work/sample/Data/BasicData"
cp "$basic/Game.dat" "$corpus/fuzz_gamedata_envelope/sample_game.dat"
body "$basic/DataBase.dat" "$corpus/fuzz_database/sample_user.body"
body "$basic/SysDataBase.dat" "$corpus/fuzz_database/sample_system.body"
cp "$basic/DataBase.project" "$corpus/fuzz_database/sample_user.project"
cp "$basic/SysDataBase.project" "$corpus/fuzz_database/sample_system.project"
body "$basic/CommonEvent.dat" "$corpus/fuzz_commonevent/sample_common_event.body"

# ---- "Game.dat" in each envelope form, and a file with a check byte -------------
cat >"$work/envelopes.json" <<'EOF'
{"defaults": false, "files": [
  {"path": "scrambled/Game.dat", "format": "game_dat",
   "envelope": {"form": "scrambled", "seeds": [12, 34, 56]},
   "settings": {"title": "ゲーム", "chip_size": 16, "window_scale": 2, "custom_screen_size": 1,
                "screen_width": 320, "screen_height": 240, "loading_background": "Load.png",
                "loading_gauge": "Gauge<LIGHT>.png", "title_template": "%s v1"}},
  {"path": "plain/Game.dat", "format": "game_dat", "envelope": {"form": "plain"},
   "settings": {"title": "Plain", "font_1": "MS Gothic", "behaviour_version": 210}},
  {"path": "protected/Game.dat", "format": "game_dat",
   "envelope": {"form": "key_protected", "seeds": [1, 2, 3],
                "protection_lead": [9, 8, 7, 6, 5], "protection_data": [42, 1, 2, 3]}},
  {"path": "codepage/Game.dat", "format": "game_dat", "envelope": {"utf8": false, "seeds": [7, 0, 200]},
   "settings": {"language": 1, "title": "日本語のタイトル", "player_graphic": "歩行.png"}},
  {"path": "short/Game.dat", "format": "game_dat",
   "setting_byte_count": 20, "setting16_count": 10, "string_count": 5, "scattered_text": "scattered"},
  {"path": "tileset/TileSetData.dat", "format": "envelope", "kind": "tileset",
   "envelope": {"seeds": [3, 5, 7]},
   "body_hex": "06000000 74696c657300 01000000 00 0a000000 e381a6e381a3e3818100"}
]}
EOF
build_game envelopes
for form in scrambled plain protected codepage short; do
  cp "$work/envelopes/$form/Game.dat" "$corpus/fuzz_gamedata_envelope/game_$form.dat"
done
cp "$work/envelopes/tileset/TileSetData.dat" "$corpus/fuzz_gamedata_envelope/tileset.dat"

# ---- databases: each version and type layout ----------------------------------------
cat >"$work/databases.json" <<'EOF'
{"defaults": false, "files": [
  {"path": "c2/DataBase", "format": "database", "version": "C2",
   "types": [
     {"name": "Items", "memo": "道具", "naming_mode": 0, "layout": "marker_mode",
      "items": [{"name": "Name", "kind": "string"},
                {"name": "Price", "kind": "number", "default": 50, "text": "G",
                 "options": ["cheap", "dear"], "option_values": [1, 2]}],
      "rows": [{"name": "Potion", "values": ["ポーション", 10]}, {"name": "Ether", "values": ["Ether"]}],
      "row_count": 4, "settings": [0, 1]},
     {"name": "Named by type 0", "naming_mode": 2, "layout": "marker_mode",
      "items": [{"name": "Value"}], "rows": [{"values": [7]}]},
     {"name": "Named by first string", "naming_mode": 1,
      "items": [{"name": "Title", "kind": "string"}], "rows": [{"values": ["first"]}]},
     {"name": "Marker", "layout": "marker", "items": [{"name": "N"}], "rows": [{"values": [-1]}]}]},
  {"path": "c1/DataBase", "format": "database", "version": "C1", "envelope": {"utf8": false},
   "types": [{"name": "型", "layout": "count",
              "items": [{"name": "名前", "kind": "string"}, {"name": "数"}],
              "rows": [{"name": "一", "values": ["いち", 1]}]}]},
  {"path": "c0/DataBase", "format": "database", "version": "C0",
   "types": [{"name": "Old", "items": [{"name": "A"}, {"name": "B", "kind": "string"}],
              "rows": [{"values": [1, "b"]}], "row_count": 2}]}
]}
EOF
build_game databases
for version in c0 c1 c2; do
  body "$work/databases/$version/DataBase.dat" "$corpus/fuzz_database/${version}_database.body"
  cp "$work/databases/$version/DataBase.project" "$corpus/fuzz_database/${version}_database.project"
done

# ---- common events: versions, section counts, move routes, ".common" files ------
events='[
  {"name": "c", "trigger": 2, "condition_variable": 2000000, "condition_value": 1,
   "byte_list": [0, 1], "byte_list_text": "text",
   "commands": [[101, [0], {"strings": ["Hello \\c[2]世界\\c[0]"]}],
                [122, [1600000, 0, 0], {"strings": ["\\v[0]"]}],
                [201, [0], {"indent": 1, "route": {
                   "move_type": 0, "animation_speed": 3, "move_speed": 3,
                   "frequency": 3, "options": 3, "flags": 2,
                   "commands": [[1, [], ""], [44, [3], "text"], [2, [1, 2], ""]]}}],
                [111, [1, 2000000, 10, 16], {"indent": 1}],
                [401, [1], {"indent": 1}],
                [499, [], {"indent": 1}]]},
  {"name": "second", "trigger": 49, "sections": 1, "commands": [[210, [5, 0, 0]]]},
  {"name": "third", "sections": 3, "commands": []},
  {"name": "fourth", "return_cell": 3, "commands": [[300, [1, 2, 3, 4, 5, 6, 7, 8]]]}]'
cat >"$work/common.json" <<EOF
{"defaults": false, "files": [
  {"path": "v90/CommonEvent.dat", "format": "common_event", "events": $events},
  {"path": "v8f/CommonEvent.dat", "format": "common_event", "version": 143, "trailing": 143,
   "events": [{"name": "old", "sections": 2, "commands": [[101, [0], {"strings": ["old"]}]]}]},
  {"path": "vc9/CommonEvent.dat", "format": "common_event", "version": 201, "events": $events},
  {"path": "utf8.common", "format": "common_file", "utf8": true, "events": $events},
  {"path": "codepage.common", "format": "common_file", "utf8": false, "code_page": 932,
   "events": [{"name": "c", "commands": [[101, [0], {"strings": ["文章"]}], [150, [1, 2]]]}]}
]}
EOF
build_game common
for version in v90 v8f vc9; do
  body "$work/common/$version/CommonEvent.dat" "$corpus/fuzz_commonevent/${version}_common_event.body"
done
cp "$work/common/utf8.common" "$corpus/fuzz_commonevent/utf8.common"
cp "$work/common/codepage.common" "$corpus/fuzz_commonevent/codepage.common"

# ---- command lists, cut out of single-event ".common" files ----------------------
sample_commands="$(jq -c '.files[] | select(.format == "common_event") | .events[0].commands' \
  "$root/samples/sample_game.json")"
cat >"$work/commands.json" <<EOF
{"defaults": false, "files": [
  {"path": "sample.common", "format": "common_file",
   "events": [{"name": "c", "commands": $sample_commands}]},
  {"path": "route.common", "format": "common_file", "events": [$(jq -c '.[0]' <<<"$events")]},
  {"path": "empty.common", "format": "common_file", "events": [{"name": "c", "commands": []}]}
]}
EOF
build_game commands
for name in sample route empty; do
  command_list "$work/commands/$name.common" "$corpus/fuzz_event_command/${name}_commands.bin"
done

# ---- tilesets: every level and envelope form, a damaged separator ------------------
mkdir -p "$corpus/fuzz_tileset"
cp "$basic/TileSetData.dat" "$corpus/fuzz_tileset/sample_tileset.dat"
tilesets='[
  {"name": "基本", "files": ["base.png", "water.png", "", "last.png"],
   "tags": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9], "flags": [15, 16, 64, 128, 0, 1, 2, 4, 8, 32, 255]},
  {"name": "sparse", "tags": {"40": 3}, "flags": {"0": 16, "33": 15}, "flag_count": 48},
  {"name": "bad separator", "separator": 0, "flags": [1]}]'
cat >"$work/tilesets.json" <<EOF
{"defaults": false, "files": [
  {"path": "level1.dat", "format": "tileset", "level": 1, "envelope": {"form": "plain"}, "tilesets": $tilesets},
  {"path": "level2.dat", "format": "tileset", "level": 2, "envelope": {"seeds": [12, 34, 56]}, "tilesets": $tilesets},
  {"path": "level3.dat", "format": "tileset", "level": 3, "envelope": {"utf8": false, "seeds": [1, 0, 0]},
   "tilesets": $tilesets},
  {"path": "level4.dat", "format": "tileset", "level": 4,
   "envelope": {"form": "key_protected", "seeds": [7, 8, 9], "protection_data": [42, 1, 2]}, "tilesets": $tilesets},
  {"path": "closing.dat", "format": "tileset", "closing_byte": 0, "tilesets": $tilesets}
]}
EOF
build_game tilesets
for name in level1 level2 level3 level4 closing; do
  cp "$work/tilesets/$name.dat" "$corpus/fuzz_tileset/$name.dat"
done

# ---- map files: both versions, every form, stored tiles and the -1 block ----------
mkdir -p "$corpus/fuzz_map"
cp "$work/sample/Data/MapData/Map000.mps" "$corpus/fuzz_map/sample_map.mps"
cat >"$work/maps.json" <<'EOF'
{"defaults": false, "files": [
  {"path": "plain_e.mps", "format": "map", "version": "e", "envelope": {"form": "plain"},
   "name": "Plain", "width": 2, "height": 3, "layers": [[[1, 2], [3, 4], [5, 6]], 100000, 200013],
   "events": [{"id": 5, "name": "five", "x": 1, "y": 2, "unused_bytes": [1, 2],
               "pages": [{"trigger": 2, "conditions": [{"left": 1100001, "comparison": 6, "right": 3},
                                                       {"left": 9190000, "comparison": 0, "right": 1000005}],
                          "route": {"move_type": 3, "commands": [[1, [], ""], [44, [3], "t"]]},
                          "commands": [[101, [0], {"strings": ["Hi"]}], [111, [1, 2000000, 1, 16], {"indent": 1}]],
                          "settings": [1, 2, 3, 4]}, {}]},
              {"id": 2, "name": "two", "pages": []}]},
  {"path": "scrambled_f.mps", "format": "map", "version": "f", "envelope": {"seeds": [9, 8, 7]},
   "name": "Scrambled", "width": 20, "height": 15, "layers": "none",
   "events": [{"id": 0, "pages": [{"commands": [], "terminate": false}]}, {"id": 0, "name": "again"}]},
  {"path": "codepage.mps", "format": "map", "envelope": {"utf8": false, "seeds": [1, 0, 0]},
   "name": "町", "width": 4, "height": 1, "layers": [3, [[1, 100000, 2, 3]], 7],
   "events": [{"id": 1, "name": "人", "pages": [{"graphic_file": "歩行.png",
                                                   "commands": [[101, [0], {"strings": ["こんにちは"]}]]}]}]}
]}
EOF
build_game maps
for name in plain_e scrambled_f codepage; do
  cp "$work/maps/$name.mps" "$corpus/fuzz_map/$name.mps"
done

# ---- character sprites: 16 int32 of fields, then a chip sheet -------------------
mkdir -p "$corpus/fuzz_character_sprite"
cat >"$work/sheets.json" <<'EOF'
{"defaults": false, "files": [
  {"path": "plain.png", "format": "image", "width": 96, "height": 128,
   "shapes": [{"grid": [32, 32], "inset": 4}]},
  {"path": "tiny.png", "format": "image", "width": 12, "height": 8, "shapes": [{"grid": [4, 2]}]}
]}
EOF
build_game sheets
# Fields: switches, patterns, zoom, zoom centre, shake, graphic number,
# direction, pattern, cell override, altitude, opacity, tint, tint frames,
# pulse period, layer slot, cell.
fields() { python3 -c 'import struct, sys; sys.stdout.buffer.write(struct.pack("<16i", *map(int, sys.argv[1:])))' "$@"; }
{ fields 1 3 100 0 0 -1 2 1 0 0 255 0 0 0 0 45; cat "$work/sheets/plain.png"; } >"$corpus/fuzz_character_sprite/plain.seed"
{ fields 427 3 250 320 -7 -1 9 2 5 40 128 13132900 5 0 2 130; cat "$work/sheets/plain.png"; } >"$corpus/fuzz_character_sprite/bush_zoom_tint.seed"
{ fields 89 0 -100 0 2147483647 3 0 -5 999 -40 0 -1 2 9 4 7; cat "$work/sheets/tiny.png"; } >"$corpus/fuzz_character_sprite/tiny_hostile.seed"

echo "seeds written below $corpus"

# ---- sounds and MIDI songs -------------------------------------------------------
# fuzz_sound takes a first byte that chooses the data mode and loop points.
cat >"$work/sounds.json" <<'JSON'
{"defaults": false, "files": [
  {"path": "pcm16.wav", "format": "wav", "coding": "pcm16", "parts": [{"wave": "sine", "samples": 600}]},
  {"path": "adpcm.wav", "format": "wav", "coding": "ima_adpcm", "channels": 2, "rate": 22050,
   "parts": [{"wave": "square", "samples": 900}]},
  {"path": "ulaw.wav", "format": "wav", "coding": "ulaw", "parts": [{"wave": "noise", "samples": 300}]},
  {"path": "loop.ogg", "format": "ogg_vorbis", "channels": 2, "loop_start": 100, "loop_length": 900,
   "parts": [{"wave": "saw", "frequency": 200, "frequency_end": 800, "samples": 1200}]},
  {"path": "song.mid", "format": "midi", "division": 96,
   "tempos": [{"tick": 0, "bpm": 140}, {"tick": 192, "bpm": 70}],
   "tracks": [{"channel": 0, "program": 5, "notes": [{"tick": 0, "key": 60}, {"tick": 96, "key": 64}]},
              {"channel": 9, "notes": [{"tick": 0, "key": 36, "length": 24}]}]}
]}
JSON
build_game sounds
mkdir -p "$corpus"/{fuzz_sound,fuzz_midi}
for f in pcm16.wav adpcm.wav ulaw.wav loop.ogg; do
  { printf '\x05'; cat "$work/sounds/$f"; } >"$corpus/fuzz_sound/$f"
done
cp "$work/sounds/song.mid" "$corpus/fuzz_midi/song.mid"
# MP3 and Opus, encoded from a builder WAV by the encoders the decoder tests use.
lame --quiet -b 32 "$work/sounds/pcm16.wav" "$work/sounds/tone.mp3"
opusenc --quiet --serial 1 --comment LOOPSTART=100 --comment LOOPLENGTH=300 \
  "$work/sounds/pcm16.wav" "$work/sounds/loop.opus"
for f in tone.mp3 loop.opus; do
  { printf '\x05'; cat "$work/sounds/$f"; } >"$corpus/fuzz_sound/$f"
done

# ---- compiled common events: loops and database cells by computed rows ----------
cat >"$work/compile.json" <<'JSON'
{"defaults": false, "files": [
  {"path": "CommonEvent.dat", "format": "common_event", "events": [
    {"name": "cells", "commands": [
      [179, [12]],
      [121, [2000000, 1, 0, 256], {"indent": 1}],
      [250, [0, 2000000, 0, 16, 2000000], {"indent": 1}],
      [250, [0, 2000000, 2, 4176, 2000001], {"indent": 1}],
      [111, [1, 2000001, 30, 16], {"indent": 1}],
      [401, [1], {"indent": 1}],
      [171, [], {"indent": 2}],
      [499, [], {"indent": 1}],
      [498, []],
      [250, [0, 2000002, 0, 0, 2000001]],
      [250, [0, 5, 0, 4096, 2000003]]]}]},
  {"path": "runs/CommonEvent.dat", "format": "common_event", "events": [
    {"name": "runs", "commands": [
      [121, [15999999, 7, 0, 65548, 984000101]],
      [121, [500000000, 2000000, 0, 65544, 600000000]],
      [121, [4000000, 1, 2, 90124, 399999]]]}]}
]}
JSON
build_game compile
mkdir -p "$corpus/fuzz_compile"
body "$work/compile/CommonEvent.dat" "$corpus/fuzz_compile/database_cells.body"
# Set-variable runs through the IDs that name nothing, into the cells after them.
body "$work/compile/runs/CommonEvent.dat" "$corpus/fuzz_compile/empty_id_runs.body"

# ---- text files read by the string operation --------------------------------------
cat >"$work/texts.json" <<'JSON'
{"defaults": false, "files": [
  {"path": "plain.txt", "format": "text", "lines": ["Aoi", "3"]},
  {"path": "marked.txt", "format": "text", "text": "\u540d\u524d\r\n", "encoding": "utf8_bom"},
  {"path": "sjis.txt", "format": "text", "lines": ["\u540d\u524d", "\u30c6\u30b9\u30c8"], "encoding": "code_page"}
]}
JSON
build_game texts
mkdir -p "$corpus/fuzz_text_file_read"
for f in plain marked sjis; do cp "$work/texts/$f.txt" "$corpus/fuzz_text_file_read/$f.txt"; done
# ---- saves with every section named, at versions on both sides of the gates ----
# fuzz_save reads an odd first byte as "a whole file follows" and an even one as
# "the save version (2 bytes) and the sections follow, behind a plain header
# with an empty title". A plain save with an empty title has 26 bytes before
# its sections: header (20), body mark, title count and NUL, version.
mkdir -p "$corpus/fuzz_save"
save_file() {  # NAME VERSION: a save of every section, its title empty
  cat <<JSON
  {"path": "$1.sav", "format": "save", "version": $2, "envelope": {"seeds": [0, 0, 0]},
   "sections": {
     "map": {"id": 2, "width": 2, "height": 1, "layers": [[1, 2], [3, 4], [5, 6]],
             "tile_images": ["a.png"], "flag_words": [1, 2],
             "events": [{"id": 1, "x": 1, "current_route": {"commands": [[1, [2, 3], "t"]]}}],
             "zoom": {"zoom": 150}, "reserved": [9]},
     "screen": {"message_speed": 60, "party_members": ["p"], "message_prefix": "<",
                "current_bgm_file": "m.ogg", "font_faces": ["f"], "title_extra": "x"},
     "variables": {"seed": 5, "map_self": [[[1, 2, 3]]], "arrays": [[4, 5], [6]], "strings": ["s", "t"],
                   "common_self_numbers": [[7]], "common_self_strings": [["u"]]},
     "player": {"x": 1, "y": 1, "graphic_name": "hero.png", "step_history": [2, 4],
                "pixel_history": [[1, 2]], "layered_chips": ["c.png"]},
     "pictures": [{"id": 3, "text": "p.png", "opacity": 255, "capture_kind": -1, "filters": [[1, 2], []],
                   "cut": 1, "cut_width": 4, "cut_height": 4},
                  {"id": 9, "string_picture": 1, "text": "Saved at the crystal", "free_transform": 1,
                   "corner_x": [0, 9, 0, 9], "corner_y": [0, 0, 9, 9]}],
     "database": {"types": [{"item_codes": [1000, 2000], "rows": [{"numbers": [1], "strings": ["r"]}]}]},
     "replay": [[250, 7], [1, 16], [2, 3]]}}
JSON
}
{
  echo '{"defaults": false, "files": ['
  save_file v96 96; echo ,; save_file v110 110; echo ,; save_file v111 111; echo ,
  save_file v137 137; echo ,; save_file v140 140
  echo ']}'
} >"$work/saves.json"
build_game saves
for v in 96 110 111 137 140; do
  { printf '\001'; cat "$work/saves/v$v.sav"; } >"$corpus/fuzz_save/built_whole_v$v.sav"
  { printf '\000'; tail -c +25 "$work/saves/v$v.sav"; } >"$corpus/fuzz_save/built_sections_v$v.bin"
done
# Movie reader: one small movie in each container, without and with a tone
# (the Theora ones 32 x 24: a 16 x 16 one does not open).
cat >"$work/movies.json" <<'JSON'
{"defaults": false, "files": [
  {"path": "m.avi", "format": "movie", "container": "avi", "width": 16, "height": 16, "fps": 25, "frames": [[255, 0, 0], [0, 255, 0]]},
  {"path": "m.mp4", "format": "movie", "container": "mp4", "width": 16, "height": 16, "fps": 25, "frames": [[255, 0, 0], [0, 255, 0]]},
  {"path": "m.mpg", "format": "movie", "container": "mpg", "width": 16, "height": 16, "fps": 25, "frames": [[255, 0, 0], [0, 255, 0]]},
  {"path": "m.ogv", "format": "movie", "container": "ogv", "width": 32, "height": 24, "fps": 25, "frames": [[255, 0, 0], [0, 255, 0]]},
  {"path": "t.avi", "format": "movie", "container": "avi", "width": 16, "height": 16, "fps": 25, "frames": [[255, 0, 0], [0, 255, 0]], "tone": {"hz": 440, "rate": 22050}},
  {"path": "t.mp4", "format": "movie", "container": "mp4", "width": 16, "height": 16, "fps": 25, "frames": [[255, 0, 0], [0, 255, 0]], "tone": {"hz": 440, "rate": 22050}},
  {"path": "t.mpg", "format": "movie", "container": "mpg", "width": 16, "height": 16, "fps": 25, "frames": [[255, 0, 0], [0, 255, 0]], "tone": {"hz": 440, "rate": 32000}},
  {"path": "t.ogv", "format": "movie", "container": "ogv", "width": 32, "height": 24, "fps": 25, "frames": [[255, 0, 0], [0, 255, 0]], "tone": {"hz": 440, "rate": 22050}}
]}
JSON
build_game movies
mkdir -p "$corpus/fuzz_movie"
for f in avi mp4 mpg ogv; do
  cp "$work/movies/m.$f" "$corpus/fuzz_movie/seed.$f"
  cp "$work/movies/t.$f" "$corpus/fuzz_movie/seed_tone.$f"
done
# ---- archive key files and archive headers -------------------------------------
# fuzz_archive_keyfile takes a form byte: even, a whole file follows; odd, the
# unscrambled body follows (the target adds its checksum and scrambles it).
mkdir -p "$corpus/fuzz_archive_keyfile"
keyfile_seed() {  # NAME [keyfile options...]
  local name="$1"; shift
  "$gamebuild" keyfile "$work/$name.key" "$@" >/dev/null
  { printf '\000'; cat "$work/$name.key"; } >"$corpus/fuzz_archive_keyfile/$name.seed"
}
keyfile_seed kind10_pak --key-kind 10 --extension .pak --seed 1
keyfile_seed kind11 --key-kind 11 --seed 77
keyfile_seed own_key_resource --key "own key text" --extension .resource --seed 4096
# Bodies: the mark, layout 1, an extension index, the key's length and text.
python3 - "$corpus/fuzz_archive_keyfile" <<'PY'
import sys
folder = sys.argv[1]
for name, ext, key in (("body_bin", 3, b"KEY"), ("body_no_extension", 255, b"k" * 63)):
    body = b"VESK-KEY" + bytes([1, ext, len(key)]) + key
    open(f"{folder}/{name}.seed", "wb").write(b"\x01" + body + bytes(120 - len(body)))
PY
# The header of an archive, as the probe reads it.
{ printf '\000'; head -c 64 "$corpus/fuzz_archive/plain"; } >"$corpus/fuzz_archive_keyfile/archive_header.seed"
