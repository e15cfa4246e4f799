#!/usr/bin/env bash
# No two parts of the desktop program include each other in a circle: a part (Foo.h with
# Foo.cpp) that includes another's header depends on it, and the dependencies are ordered.
# usage: include_cycles_test.sh FOLDER
set -euo pipefail
folder=$1
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
count=0
for file in "$folder"/*.h "$folder"/*.cpp; do
  part=$(basename "${file%.*}")
  while IFS= read -r header; do
    other=${header%.h}
    if [ -f "$folder/$header" ] && [ "$other" != "$part" ]; then
      echo "$part $other" >>"$edges"
      count=$((count + 1))
    fi
  done < <(sed -n 's/^#include "\([^"/]*\.h\)".*/\1/p' "$file")
done
# a folder whose parts include nothing of each other checks nothing
[ "$count" -gt 0 ] || { echo "no includes between the parts of $folder"; exit 1; }
if ! tsort "$edges" >/dev/null 2>"$edges.err"; then
  cat "$edges.err"
  rm -f "$edges.err"
  echo "FAILED: parts of $folder include each other in a circle"
  exit 1
fi
rm -f "$edges.err"
echo "$count includes between the parts of $folder, in no circle"
