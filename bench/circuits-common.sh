# Shared by the benchmark scripts (sourced, with $top the checkout): where the
# circuits are, the published reachable-state counts, and how far an
# unfinished run got.

# The circuits: $VORLISK_BENCHMARKS, or a shared/benchmarks folder beside the checkout.
benchmarks=${VORLISK_BENCHMARKS:-}
for candidate in "$top/../shared/benchmarks" "$top/../../shared/benchmarks"; do
  [ -z "$benchmarks" ] && [ -d "$candidate" ] && benchmarks=$candidate
done

# Published numbers of reachable states.
expected_states() {
  case $1 in
    s27) echo 6 ;; s208) echo 256 ;; s298) echo 218 ;; s344|s349) echo 2625 ;;
    s382|s400|s444) echo 8865 ;; s386) echo 13 ;; s420) echo 65536 ;; s510) echo 47 ;;
    s526|s526n) echo 8868 ;; s641|s713) echo 1544 ;; s820|s832) echo 25 ;; s953) echo 504 ;;
    s1196|s1238) echo 2616 ;; s1488|s1494) echo 48 ;;
    *) echo "" ;;
  esac
}

# "≥found found, queued queued" from the last progress line of a run's standard output.
progress_reached() {
  tr '\r' '\n' <"$1" | grep "FINDING STATES" | tail -n 1 |
    sed 's/FINDING STATES: \([0-9]*\)  REMAIN STATES: \([0-9]*\).*/≥\1 found, \2 queued/'
}

# Runs "$vorlisk" on one circuit with the given options, in a new folder
# $work, under $timeout_s; sets name, work, status, seconds and kib (peak memory).
run_circuit() {
  local circuit=$1
  shift
  name=$(basename "$circuit" .blif)
  work=$(mktemp -d)
  cp "$circuit" "$work/$name.blif"
  (cd "$work" && /usr/bin/time -f "%e %M" -o time.txt timeout "$timeout_s" "$vorlisk" "$name" "$@" \
      >progress.txt 2>/dev/null)
  status=$?
  read -r seconds kib < <(tail -n 1 "$work/time.txt")
}

# The median of the numbers given, one per line.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Size of a file in bytes; "-" when it does not exist.
size() { [ -f "$1" ] && stat -c %s "$1" || echo "-"; }

# After a run with $states found: states when the run did not finish (from
# its progress), published (the published count of $name followed by ✓ or ✗
# when there is one to compare), and status in words for a timeout or a kill.
settle_states() {
  [ -z "$states" ] && states=$(progress_reached "$work/progress.txt")
  published=$(expected_states "$name")
  if [ -n "$published" ] && [ "$status" = 0 ] && [ -n "$states" ]; then
    [ "$published" = "$states" ] && published="$published ✓" || published="$published ✗"
  fi
  [ "$status" = 124 ] && status="timeout"
  [ "$status" = 137 ] && status="killed"
  return 0
}
