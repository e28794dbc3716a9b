#!/usr/bin/env bash
# The class-by-class run against the disk: runs vorlisk with -doc -oc -tessel
# on a circuit (cut at -max-states N when given), then writes the same number
# of bytes with dd on the same disk, and prints one Markdown row per run:
# bytes written, the run's wall-clock time until its files are on the disk
# (the run, then sync), its processor time and peak memory, the dd time
# (conv=fsync) and the ratio of the two times. The disk of a shared or
# virtual machine varies from one write to the next: dd runs before and
# after each run, and its time is the mean of the two. With several runs, a
# last row gives the medians of the times and the ratio of the medians.
#
#   bench/disk_speed.sh [-n MAX_STATES] [-r RUNS] [-b VORLISK] [-d DIR] CIRCUIT.blif
#
# The files go to DIR (a fresh folder under build/ by default) and are
# deleted after each run, which needs about the size of its files free
# beside them. Runs and dd alternate, so both see the same load.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
vorlisk="$top/build/src/driver/vorlisk"
max_states=""
runs=1
dir=""
while getopts "n:r:b:d:" opt; do
  case $opt in
    n) max_states=$OPTARG ;;
    r) runs=$OPTARG ;;
    b) vorlisk=$OPTARG ;;
    d) dir=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || { echo "usage: $0 [-n MAX_STATES] [-r RUNS] [-b VORLISK] [-d DIR] CIRCUIT.blif" >&2; exit 2; }
vorlisk=$(realpath "$vorlisk")
circuit=$1
name=$(basename "$circuit" .blif)
own_dir=""
if [ -z "$dir" ]; then
  dir=$(mktemp -d "$top/build/disk_speed.XXXXXX")
  own_dir=$dir
fi
mkdir -p "$dir"
cp "$circuit" "$dir/$name.blif"
trap 'rm -f "$dir/$name".doc "$dir/$name".oc "$dir/$name".tsl "$dir/$name".log "$dir/dd.out" "$dir/time.txt" "$dir/runs.txt"
      [ -n "$own_dir" ] && rm -rf "$own_dir"' EXIT

budget=()
[ -n "$max_states" ] && budget=(-max-states "$max_states")
echo "| circuit | budget | bytes | run + sync (s) | processor (s) | peak (MiB) | dd (s) | ratio |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
# The time of dd writing `bytes` bytes on the disk of the run.
dd_time() {
  sync
  local dd_start dd_end
  dd_start=$(date +%s.%N)
  dd if=/dev/zero of="$dir/dd.out" bs=1M count=$((($1 + 1048575) / 1048576)) conv=fsync status=none
  dd_end=$(date +%s.%N)
  rm -f "$dir/dd.out"
  awk -v s="$dd_start" -v e="$dd_end" 'BEGIN { printf "%.3f", e - s }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
bytes=""
runs_file="$dir/runs.txt"
: >"$runs_file"
for ((k = 0; k < runs; k++)); do
  before=""
  [ -n "$bytes" ] && before=$(dd_time "$bytes")
  sync
  start=$(date +%s.%N)
  ( cd "$dir" && /usr/bin/time -o "$dir/time.txt" -f "%U %S %M" "$vorlisk" "$name" -doc -oc -tessel "${budget[@]}" \
      >/dev/null 2>&1 )
  sync -f "$dir/$name.doc"
  end=$(date +%s.%N)
  read -r user sys kib <"$dir/time.txt"
  bytes=$(cat "$dir/$name.doc" "$dir/$name.oc" "$dir/$name.tsl" | wc -c)
  rm -f "$dir/$name".doc "$dir/$name".oc "$dir/$name".tsl
  [ -z "$before" ] && before=$(dd_time "$bytes")
  after=$(dd_time "$bytes")
  awk -v c="$name" -v n="${max_states:--}" -v b="$bytes" -v s="$start" -v e="$end" -v u="$user" -v y="$sys" \
      -v m="$kib" -v d1="$before" -v d2="$after" 'BEGIN {
    run = e - s; dd = (d1 + d2) / 2;
    printf "| %s | %s | %.0f | %.2f | %.2f | %d | %.2f | %.2f |\n", c, n, b, run, u + y, m / 1024, dd, run / dd }' |
    tee -a "$runs_file"
done
if [ "$runs" -gt 1 ]; then
  column() { awk -F'|' -v k="$1" '{ print $k }' "$runs_file" | median; }
  awk -v c="$name" -v n="${max_states:--}" -v b="$bytes" -v r="$(column 5)" -v p="$(column 6)" -v m="$(column 7)" \
      -v d="$(column 8)" 'BEGIN { printf "| %s (median) | %s | %.0f | %.2f | %.2f | %d | %.2f | %.2f |\n", c, n, b, r, p, m, d, r / d }'
fi
