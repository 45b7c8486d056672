#!/usr/bin/env bash
# In a real terminal (tmux, 80 x 25): a printer command that takes the output but never ends
# keeps the print job waiting; Esc gives it up, with the beep and "PRINTER NOT READY", the
# command is stopped, and the viewer goes on.
set -euo pipefail

name=stuck
source "$(dirname "$0")/tmux-lib.bash"

on_row25() {  # text what
  local wanted=$1
  wait_for "$2" '[[ $(row 25) == *"$wanted"* ]]'
}

# A small document, so that the job is written long before Esc comes.
printf 'pStuck printer\nOne line\n' >"$work/doc.txt"
"$pack" "$work/doc.txt" "$work/prog" 2>/dev/null || fail "cannot pack the document"
start_session -e "TEXTSHOW_PRINTER=|echo \$\$ > $work/pid; exec sleep 600" "$(recording_exit "$work/prog")"
on_row25 "Esc to exit" "the viewer to start"
keys P
on_row25 "Printing page length" "the page-length field"
keys Enter
on_row25 "Pause after each page" "the pause question"
keys N
on_row25 "PRINTING (press Esc to cancel)" "the printing banner"
within_deadline '[[ -s $work/pid ]]' || fail "the printer command did not start"
pid=$(cat "$work/pid")
sleep 0.3
capture
[[ $(row 25) == *PRINTING* ]] || fail "the job ended although its command did not"
keys Escape
on_row25 "PRINTER NOT READY" "Esc to give the printer up"
on_row25 "Esc to exit" "the key help to come back"
state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || true)
[[ -z $state || $state == Z ]] || fail "the printer command is still running ($state)"
keys Escape
expect_exit 0 "Esc at the end"
