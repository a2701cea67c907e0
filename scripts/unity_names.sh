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
# file-local function named as a function of another object. Exit status 1
# when anything is listed.
set -euo pipefail
dir="${1:?usage: scripts/unity_names.sh BUILD_DIR}"
found=0
while IFS= read -r lib; do
  # One line per defined function: linkage (t: file-local), object, name
  # without parameters, anonymous namespace or template arguments.
  report="$(find "$lib" -name '*.o' | sort | while IFS= read -r obj; do
      nm -C --defined-only "$obj" | awk -v o="${obj#"$lib"/}" '
        $2 ~ /^[tTW]$/ {
          name = $0; sub(/^[0-9a-f]+ [A-Za-z] /, "", name)
          if (name ~ /lambda|\{|__cxx_global|_GLOBAL__|\[clone|guard variable|^typeinfo|^vtable|^VTT/) next
          full = name
          gsub(/\(anonymous namespace\)::/, "", name)
          # The name before its parameter list: strip one trailing (...) group.
          depth = 0
          for (i = length(name); i > 0; i--) {
            c = substr(name, i, 1)
            if (c == ")") depth++
            else if (c == "(") { depth--; if (depth == 0) break }
          }
          if (i > 1) name = substr(name, 1, i - 1)
          if (name ~ /^operator|::operator|~/) next
          # A function template: its arguments do not make another name.
          while (name ~ />$/) {
            depth = 0
            for (i = length(name); i > 0; i--) {
              c = substr(name, i, 1)
              if (c == ">") depth++
              else if (c == "<") { depth--; if (depth == 0) break }
            }
            name = substr(name, 1, i - 1)
          }
          # A function template shows its return type first.
          depth = 0; cut = 0
          for (i = 1; i <= length(name); i++) {
            c = substr(name, i, 1)
            if (c == "<" || c == "(") depth++
            else if (c == ">" || c == ")") depth--
            else if (c == " " && depth == 0) cut = i
          }
          name = substr(name, cut + 1)
          # Library templates made file-local by a file-local type argument.
          if (name ~ /^(std|__gnu_cxx|nlohmann|testing)::|^__/) next
          print ($2 == "t" ? "local" : "global") "\t" o "\t" name "\t" full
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
