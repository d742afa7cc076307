#!/bin/sh
# A stand-in for the archiver programs in the tests of archive handling.
# It logs its name, its arguments and, for PKZIP with -z, its standard
# input, then acts as told by the environment:
#   FAKE_LOG              file the log lines are appended to
#   FAKE_EXIT_<PROGRAM>   exit code (default 0), INT to end by Ctrl-C, or
#                         STOP_PLIX to send plix SIGTERM and wait to be ended
#   FAKE_MEMBERS          folder whose files an unpacker puts into its target
#   FAKE_PACKED           folder a packer moves the packed files into
#   FAKE_PARTIAL          when set, a failing packer leaves a partial archive
prog=$(basename "$0")
prog=${prog%.EXE}
prog=${prog%.exe}
prog=$(printf '%s' "$prog" | tr 'a-z' 'A-Z')
{
  printf '%s' "$prog"
  for a in "$@"; do printf '|%s' "$a"; done
  printf '\n'
} >> "$FAKE_LOG"
if [ "$prog" = PKZIP ]; then
  for a in "$@"; do
    if [ "$a" = "-z" ]; then
      printf 'stdin:' >> "$FAKE_LOG"
      cat >> "$FAKE_LOG"
      printf '\n' >> "$FAKE_LOG"
    fi
  done
fi

case "$prog" in
  ARJ) code=${FAKE_EXIT_ARJ:-0}; ext=.ARJ ;;
  PKZIP) code=${FAKE_EXIT_PKZIP:-0}; ext=.ZIP ;;
  PKUNZIP) code=${FAKE_EXIT_PKUNZIP:-0} ;;
  RAR) code=${FAKE_EXIT_RAR:-0}; ext=.RAR ;;
  LHA) code=${FAKE_EXIT_LHA:-0}; ext=.LZH ;;
  UC) code=${FAKE_EXIT_UC:-0}; ext=.UC2 ;;
  GUS) code=${FAKE_EXIT_GUS:-0} ;;
  *) code=99 ;;
esac
if [ "$code" = INT ]; then
  kill -s INT $$
  exit 98
fi
if [ "$code" = STOP_PLIX ]; then
  kill -s TERM "$PPID"
  sleep 30
  printf 'left running\n' >> "$FAKE_LOG"
  exit 0
fi

# Packing names the files as PLIXTMP.$$$/*.*, the new archive just before.
target=
archive=
previous=
for a in "$@"; do
  case "$a" in
    'PLIXTMP.$$$/*.*') archive=$previous ;;
    'PLIXTMP.$$$'*) [ -z "$target" ] && target=${a%/} ;;
  esac
  previous=$a
done

if [ -n "$archive" ]; then
  if [ "$code" = 0 ]; then
    mkdir -p "$FAKE_PACKED"
    find 'PLIXTMP.$$$' -maxdepth 1 -type f -exec mv -t "$FAKE_PACKED/" {} +
    printf 'packed\n' > "$archive$ext"
  elif [ -n "$FAKE_PARTIAL" ]; then
    printf 'partial\n' > "$archive$ext"
  fi
elif [ "$code" = 0 ] && [ -n "$target" ] && [ -d "$FAKE_MEMBERS" ]; then
  find "$FAKE_MEMBERS" -maxdepth 1 -type f -exec cp -t "$target/" {} +
fi
exit "$code"
