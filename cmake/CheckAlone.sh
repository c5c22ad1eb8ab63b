#!/usr/bin/env bash
# CheckAlone.sh STAMP DEPFILE SOURCE COMPILER ARGS...
# Checks one test source alone with the compiler command given, then touches the stamp. A build
# folder's first build checks only the sources that differ from the commit before the last one
# (for a merge: from its first parent, so all it brought in), that are not committed yet, or
# whose history cannot be told: the rest were checked when they changed. Later builds run this
# only for a source that changed since the last build, and check it. VANTOREL_CHECK_ALL_ALONE=1
# in the environment checks every source the first build meets.
set -u
stamp=$1 depfile=$2 source=$3
shift 3

changed() {
  local folder
  folder=$(dirname "$source")
  git -C "$folder" ls-files --error-unmatch -- "$source" >/dev/null 2>&1 || return 0
  git -C "$folder" diff --quiet HEAD^1 -- "$source" >/dev/null 2>&1
  [ $? -ne 0 ]
}

if [ ! -e "$stamp" ] && [ "${VANTOREL_CHECK_ALL_ALONE:-0}" != 1 ] && ! changed; then
  printf '%s: %s\n' "$stamp" "$source" >"$depfile"
else
  "$@" || exit 1
fi
touch "$stamp"
