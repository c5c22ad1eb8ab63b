#!/bin/sh
# Runs a test program with a runtime folder of its own (XDG_RUNTIME_DIR): the single-instance
# names its windows and the programs it starts take are then its own, never those of a game
# running on the machine or of another suite's tests.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-runtime-XXXXXX") || exit 1
trap 'rm -rf "$runtime"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
XDG_RUNTIME_DIR=$runtime "$@"
