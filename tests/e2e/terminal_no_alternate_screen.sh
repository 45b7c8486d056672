#!/usr/bin/env bash
# GNU screen with its default "altscreen off" takes the switch to the alternate screen and does
# nothing: the program's pages stand in the window itself. After Esc, Ctrl-C and SIGTERM the
# program leaves as less does: the last page stays, the cursor on the last row, cleared, so that
# the shell's prompt comes below the page and what is typed next does not mix with it.
set -euo pipefail

name=no-alternate-screen
source "$(dirname "$0")/tmux-lib.bash"

command -v screen >/dev/null || { echo "GNU screen is not installed: skipped"; exit 0; }

printf 'altscreen off\nstartup_message off\nhardstatus off\nescape ^Bb\n' >"$work/screenrc"
mkdir -p -m 700 "$work/screens"
start_session "env -i PATH=$PATH HOME=$work TERM=tmux-256color LANG=C.UTF-8 SCREENDIR=$work/screens HISTFILE=/dev/null PS1='$ ' screen -c $work/screenrc bash --norc --noprofile -i"
wait_text '$' "the shell in GNU screen"

for ending in Escape C-c TERM; do
  clear_shell
  keys "sh -c 'echo \$\$ >$work/pid; exec $program'; echo rc=\$?" Enter
  wait_text "Esc to exit" "the first page ($ending)"
  keys End
  wait_for "the last page ($ending)" '[[ $(row 25) == " End "* ]]'
  page=$(row 24)
  case $ending in
    TERM) kill -TERM "$(cat "$work/pid")" ;;
    *) keys "$ending" ;;
  esac
  wait_text "rc=" "the program to end ($ending)"
  capture
  # The prompt and the exit code stand below the page, on the last rows (with "^C" or the
  # shell's "Terminated" above them); the page's last line above that, whole.
  [[ $(row 25) == '$' ]] || fail "the prompt is not on the last row after $ending"
  [[ $(row 24) == rc=* ]] || fail "the exit code is not on the row below the page after $ending"
  above=23
  [[ $ending != Escape ]] && above=22
  [[ $(row $above) == "$page" ]] || fail "the last page has gone or was written over after $ending"
done
