#!/usr/bin/env bash
# Converts a BLIF file as distributed to the subset vorlisk reads without
# -full: names made identifiers (every other character becomes `_`, an `n`
# before a leading digit), `.wire_load_slope` dropped, latch lines reduced to
# `.latch IN OUT INIT` (an initial value other than 0 or 1 becomes 0).
# Continued lines are joined first.
#
#   bench/to-subset.sh real.blif > subset.blif
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 file.blif" >&2; exit 2; }
sed -e ':a' -e '/\\$/N; s/\\\n/ /; ta' "$1" | awk '
function ident(name) {
  gsub(/[^A-Za-z0-9_@]/, "_", name)
  if (name ~ /^[0-9]/) name = "n" name
  return name
}
/^[ \t]*\.wire_load_slope/ { next }
/^[ \t]*\.(model|inputs|outputs|names)/ {
  line = $1
  for (i = 2; i <= NF; i++) line = line " " ident($i)
  print line
  next
}
/^[ \t]*\.latch/ {
  init = (NF == 4 || NF == 6) ? $NF : 0
  if (init != "0" && init != "1") init = 0
  print ".latch " ident($2) " " ident($3) " " init
  next
}
{ print }
'
