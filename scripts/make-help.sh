#!/usr/bin/env bash
# `make help`: the targets each makefile lists in the comment it starts with,
# in lines of the form
#   #   make TARGET [ARGUMENTS]   what it does
#   #                             and lines that go on with it, indented
# The rest of that comment, and every comment below it, is the file's own.
# Usage: make-help.sh MAKEFILE...
set -euo pipefail

awk '
  FNR == 1 { head = 1; entry = 0 }
  head && !/^#/ { head = 0 }
  !head { next }
  /^#   make / {
    line = substr($0, 5)
    split_at = match(line, /   */)
    if (split_at) {
      command = substr(line, 1, split_at - 1)
      what = substr(line, split_at)
      sub(/^ +/, "", what)
    } else {
      command = line
      what = ""
    }
    printf "  %-44s %s\n", command, what
    entry = 1
    next
  }
  entry && /^#     / {
    what = $0
    sub(/^# +/, "", what)
    printf "  %-44s %s\n", "", what
    next
  }
  { entry = 0 }
' "$@"
