#!/bin/sh
# Configures and builds into DIR (default build/); extra arguments go to CMake.
set -eu
cd "$(dirname "$0")/.."
DIR="${1:-build}"
[ $# -gt 0 ] && shift
cmake -S . -B "$DIR" -G Ninja "$@" >/dev/null
ninja -C "$DIR"
