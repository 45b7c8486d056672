#!/usr/bin/env bash
# In a real terminal (tmux, 80 x 25): a printer command that takes the output but never ends
# keeps the print job waiting; Esc gives it up, with the beep and "PRINTER NOT READY", the
# command is stopped, and the viewer goes on.
set -euo pipefail

name=stuck
source "$(dirname "$0")/tmux-lib.bash"

tm() { tmux -L "$socket" "$@"; }
row25() { tm capture-pane -p -S 24 -E 24; }
wait_row25() {  # pattern what
  for _ in $(seq 200); do
    row25 >"$work/screen"
    grep -qF -- "$1" "$work/screen" && return 0
    sleep 0.05
  done
  fail "$2"
}

# A small document, so that the job is written long before Esc comes.
printf 'pStuck printer\nOne line\n' >"$work/doc.txt"
"$pack" "$work/doc.txt" "$work/prog" 2>/dev/null || fail "cannot pack the document"
tm new-session -d -x 80 -y 25 -e "TEXTSHOW_PRINTER=|echo \$\$ > $work/pid; exec sleep 600" \
  "$work/prog; echo \$? > $work/code; sleep 30"
wait_row25 "Esc to exit" "the viewer did not start"
tm send-keys P
wait_row25 "Printing page length" "no page-length field"
tm send-keys Enter
wait_row25 "Pause after each page" "no pause question"
tm send-keys N
wait_row25 "PRINTING (press Esc to cancel)" "no printing banner"
for _ in $(seq 100); do [[ -s $work/pid ]] && break; sleep 0.05; done
pid=$(cat "$work/pid")
sleep 0.3
row25 | grep -qF "PRINTING" || fail "the job ended although its command did not"
tm send-keys Escape
wait_row25 "PRINTER NOT READY" "Esc did not give the printer up"
wait_row25 "Esc to exit" "the key help did not come back"
state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || true)
[[ -z $state || $state == Z ]] || fail "the printer command is still running ($state)"
tm send-keys Escape
for _ in $(seq 100); do [[ -s $work/code ]] && break; sleep 0.05; done
[[ $(cat "$work/code" 2>/dev/null) == 0 ]] || fail "exit code $(cat "$work/code" 2>/dev/null)"
