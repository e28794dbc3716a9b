# Sourced by the benchmark scripts, with $top the checkout: sets $benchmarks
# to the folder of the benchmark circuits (subfolders mcnc/ and iscas89/),
# $VORLISK_BENCHMARKS or a shared/benchmarks folder beside the checkout.
benchmarks=${VORLISK_BENCHMARKS:-}
for candidate in "$top/../shared/benchmarks" "$top/../../shared/benchmarks"; do
  [ -z "$benchmarks" ] && [ -d "$candidate" ] && benchmarks=$candidate
done
