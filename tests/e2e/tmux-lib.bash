# Shared by the end-to-end scripts: the programs under test, a scratch folder, a tmux server of
# the script's own that is always killed, the session "main" and what is read off its screen,
# and a failure report with the last screen.
# The script sets `name` before it sources this file.

e2e=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${TEXTSHOW_BUILD_DIR:?TEXTSHOW_BUILD_DIR must name the build directory}
program=$build/textshow
pack=$build/textshow-pack
work=$(mktemp -d)
socket=textshow-e2e-$name-$$-$RANDOM

tm() { tmux -L "$socket" "$@"; }

# How long a loaded machine may take to show what a script waits for, in seconds. A wait ends
# as soon as what it waits for holds, so only a wait that fails takes this long.
deadline=30

# Runs the shell test until it holds (status 0) or the deadline has passed (status 1). The test
# is evaluated here, so it names the caller's variables, not its arguments.
within_deadline() {  # test
  local end=$((SECONDS + deadline))
  until eval "$1"; do
    ((SECONDS < end)) || return 1
    sleep 0.05
  done
}

cleanup() {
  tm kill-server 2>/dev/null || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"  # the server leaves its socket behind
  # A process the server ended may still be writing into the folder for a moment.
  rm -rf "$work" 2>/dev/null || { sleep 0.3; rm -rf "$work" 2>/dev/null || true; }
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  # The screen as it is now, or the last one captured once the session has gone.
  tm capture-pane -p -t main >"$work/screen.now" 2>/dev/null && mv "$work/screen.now" "$work/screen"
  if [[ -f $work/screen ]]; then
    echo "--- last screen:" >&2
    cat "$work/screen" >&2
  fi
  exit 1
}

[[ -x $program ]] || fail "no program at $program"
[[ -x $pack ]] || fail "no textshow-pack at $pack"

# Starts the session "main" on an 80 x 25 terminal running the command line, with each
# -e NAME=VALUE in its environment. No configuration file and no status line: the pane is the
# whole terminal.
start_session() {  # [-e NAME=VALUE]... command
  local env=()
  while [[ $1 == -e ]]; do
    env+=(-e "$2")
    shift 2
  done
  tm -f /dev/null new-session -d -s main -x 80 -y 25 "${env[@]}" "$1" \; set-option -g status off
}

# The command line as a pane's command that then keeps the exit code in $work/code, writes
# ENDED and leaves the pane open, so that the screen and terminal state it left can be read.
recording_exit() { echo "$1; echo \$? >'$work/code'; echo ENDED; sleep 30"; }

# Ends the server and waits until it has gone, so that the next start_session gets a fresh
# one rather than a server on its way out.
stop_server() {
  tm kill-server 2>/dev/null || true
  within_deadline '! tm has-session 2>/dev/null' || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
}

keys() { tm send-keys -t main "$@"; }

# The screen as text, into $work/screen for the rows and the failure report.
capture() { tm capture-pane -p -t main >"$work/screen"; }
row() { sed -n "${1}{s/ *\$//;p}" "$work/screen"; }
screen_has() { grep -qF -- "$1" "$work/screen"; }

# Waits for the shell test to hold on a fresh capture.
wait_for() {  # what test
  local what=$1 test=$2
  within_deadline 'capture || fail "the session ended while waiting for $what"; eval "$test"' ||
    fail "timed out waiting for $what"
}
wait_text() {  # text [what]
  local wanted=$1
  wait_for "${2:-the screen to show: $1}" 'screen_has "$wanted"'
}

# Clears the screen of a shell whose prompt is "$ ", and waits until only the prompt stands, so
# that nothing from before is read as what the next command shows.
clear_shell() {
  keys "clear" Enter
  wait_for "the screen cleared" '[[ $(row 1) == "\$" && $(grep -c . "$work/screen") == 1 ]]'
}

# The screen with its colours, trailing blanks kept so that every column has its cell, and what
# screen.py reads off it (see there).
capture_colours() { tm capture-pane -p -e -N -t main >"$work/colours"; }
cells() { python3 "$e2e/screen.py" "$@" <"$work/colours"; }

# "alternate_on cursor_flag" of the pane: "0 1" is the terminal given back, the main screen with
# the cursor shown.
pane_state() { tm display -p -t main '#{alternate_on} #{cursor_flag}'; }
wait_state() {  # expected
  local state wanted=$1
  within_deadline 'state=$(pane_state); [[ $state == "$wanted" ]]' || fail "pane state $state, expected $1"
}

# Waits for the exit code a recording_exit command line keeps and fails unless it is expected.
expect_exit() {  # code what
  within_deadline '[[ -s $work/code ]]' || fail "$2: the program did not end"
  [[ $(<"$work/code") == "$1" ]] || fail "$2: exit code $(<"$work/code"), expected $1"
}
