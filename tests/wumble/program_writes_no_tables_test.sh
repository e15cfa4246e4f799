#!/usr/bin/env bash
# The desktop program is a client of the app: the store's tables are the app's to write. Its
# library refers to no writer of a table or of the database (insert, update, remove, drop,
# init, set, logout; a query of its own), only to readers.
# usage: program_writes_no_tables_test.sh LIBRARY.a
set -euo pipefail
library=$1
symbols=$(nm -C --undefined-only "$library")
# the check reads a library that does reach the store: it finds cards by their tag
if ! grep -qE 'DataTableCard::find\(int\)' <<<"$symbols"; then
  echo "FAILED: $library refers to no reader of the card table; is it the program's library?"
  exit 1
fi
writers=$(grep -E '(DataTable[A-Za-z]+::(insert|insertOrUpdate|update|remove|drop|init|set|logout)|DataBase::(exec|query|run|init))\(' <<<"$symbols" | sort -u || true)
if [ -n "$writers" ]; then
  echo "FAILED: the desktop program writes the app's tables itself:"
  echo "$writers"
  exit 1
fi
echo "the desktop program's library reads the store and writes none of its tables"
