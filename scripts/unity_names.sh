#!/usr/bin/env bash
# Lists the file-local functions that would meet in one translation unit of a
# library built with -DVESK_UNITY_LIBS=ON. Usage: scripts/unity_names.sh DIR
#
# DIR is a tree built file by file (VESK_UNITY_LIBS off), best unoptimised
# (-DCMAKE_BUILD_TYPE=Debug), where no call is inlined away. Two files of one
# library that both define a file-local function of one name fail to compile
# in one unit when the parameters are the same; when they differ the two
# overload, and a call in the later file may quietly take the other file's
# function. Such a name is listed with the objects that define it, as is a
# file-local function named as a function of another object of the library.
# Exit status 1 when anything is listed.
set -euo pipefail
dir="${1:?usage: scripts/unity_names.sh BUILD_DIR}"
found=0
while IFS= read -r lib; do
  # One line per defined function: whether it is file-local, the object, its
  # name without return type, parameters, template arguments or anonymous
  # namespace, and its whole signature.
  report="$(find "$lib" -name '*.o' | sort | while IFS= read -r obj; do
      nm -C --defined-only "$obj" | awk -v o="${obj#"$lib"/}" '
        # The name alone: no parameters, template arguments or return type.
        function bare(s,   depth, i, c, cut) {
          depth = 0
          for (i = length(s); i > 0; i--) {
            c = substr(s, i, 1)
            if (c == ")") depth++
            else if (c == "(") { depth--; if (depth == 0) break }
          }
          if (i > 1) s = substr(s, 1, i - 1)
          while (s ~ />$/) {
            depth = 0
            for (i = length(s); i > 0; i--) {
              c = substr(s, i, 1)
              if (c == ">") depth++
              else if (c == "<") { depth--; if (depth == 0) break }
            }
            s = substr(s, 1, i - 1)
          }
          depth = 0; cut = 0
          for (i = 1; i <= length(s); i++) {
            c = substr(s, i, 1)
            if (c == "<" || c == "(") depth++
            else if (c == ">" || c == ")") depth--
            else if (c == " " && depth == 0) cut = i
          }
          return substr(s, cut + 1)
        }
        $2 ~ /^[tTW]$/ {
          full = $0; sub(/^[0-9a-f]+ [A-Za-z] /, "", full)
          if (full ~ /__cxx_global|_GLOBAL__|\[clone|guard variable|^typeinfo|^vtable|^VTT/) next
          raw = bare(full)
          if (raw ~ /lambda|\{|\$_/) next
          name = raw; gsub(/\(anonymous namespace\)::/, "", name)
          # Library templates made file-local by a file-local type argument.
          if (name ~ /^(std|__gnu_cxx|nlohmann|testing)::|^__|operator|~/) next
          # File-local: in an anonymous namespace, or static. A template of a
          # header instantiated for a file-local type is file-local too, but
          # it is no name of the file.
          local = $2 == "t" && (raw ~ /\(anonymous namespace\)::[A-Za-z_0-9]+$/ ||
                                full !~ /anonymous namespace|lambda|\$_/)
          print (local ? "local" : "global") "\t" o "\t" name "\t" full
        }'
    done | sort -u | awk -F '\t' '
      { key = $3; if ($1 == "local") local[key] = 1
        if (!((key, $2) in pair)) { pair[key, $2] = 1; seen[key] = seen[key] " " $2; objects[key]++ }
        if (!((key, $4) in kind)) { kind[key, $4] = 1; kinds[key]++ } }
      # One signature in several objects is one function of a header (or a
      # clash the compiler reports); different ones would overload.
      END { for (k in local) if (objects[k] > 1 && kinds[k] > 1) print "  " k ":" seen[k] }' | sort)"
  if [ -n "$report" ]; then
    echo "$(basename "$lib" .dir):"
    echo "$report"
    found=1
  fi
done < <(find "$dir" -type d -name 'vesk_*.dir' | sort)
exit $found
