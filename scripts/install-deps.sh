#!/usr/bin/env bash
# Installs the Debian packages that building and testing vorlisk need, when
# some are missing. Needs root (or sudo) only when something must be installed.
#   scripts/install-deps.sh          install what is missing
#   scripts/install-deps.sh --list   print the packages, one a line
set -eu
# libfl-dev: the header of the C++ scanner class (FlexLexer.h);
# xvfb, xdotool: the test that opens real message boxes on a virtual display;
# graphviz: renders the example picture of a compact machine (scripts/render-example.sh).
packages="build-essential cmake libfltk1.3-dev libx11-dev flex libfl-dev bison googletest libgtest-dev
libbenchmark-dev xvfb xdotool graphviz"
if [ "${1:-}" = "--list" ]; then
  printf '%s\n' $packages
  exit 0
fi
missing=""
for p in $packages; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $p" ;;
  esac
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing
