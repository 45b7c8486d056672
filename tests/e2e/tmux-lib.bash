# Shared by the end-to-end scripts: the programs under test, a scratch folder, a tmux server of
# the script's own that is always killed, and a failure report with the last screen.
# The script sets `name` before it sources this file.

build=${TEXTSHOW_BUILD_DIR:?TEXTSHOW_BUILD_DIR must name the build directory}
program=$build/textshow
pack=$build/textshow-pack
work=$(mktemp -d)
socket=textshow-e2e-$name-$$-$RANDOM

cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  # A process the server ended may still be writing into the folder for a moment.
  rm -rf "$work" 2>/dev/null || { sleep 0.3; rm -rf "$work" 2>/dev/null || true; }
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [[ -f $work/screen ]]; then
    echo "--- last screen:" >&2
    cat "$work/screen" >&2
  fi
  exit 1
}

[[ -x $program ]] || fail "no program at $program"
[[ -x $pack ]] || fail "no textshow-pack at $pack"
