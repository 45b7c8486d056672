#!/usr/bin/env bash
# Mouse reports in a real terminal (tmux, 80 x 25), as a terminal left in a mouse mode by
# another program sends them: clicks in X10, SGR and urxvt form change nothing (an X10 click
# "ESC [ M p f !" once opened the file dialog), and the wheel in each form scrolls one line.
set -euo pipefail

name=mouse-reports
source "$(dirname "$0")/tmux-lib.bash"

start_session -e LANG=C.UTF-8 "$(recording_exit "$program")"
wait_text "Esc to exit" "the first page"
sleep 0.2
capture
cp "$work/screen" "$work/first"

hex() { printf '%s' "$1" | od -An -tx1 | tr -s ' \n' ' '; }
report() { keys -H $(hex "$1"); }  # the bytes as the terminal sends them

for click in $'\e[Mpf!' $'\e[M Pf' $'\e[M#Pf' $'\e[<0;16;6M' $'\e[<0;16;6m' $'\e[<35;16;6M' $'\e[32;16;6M'; do
  report "$click"
done
keys x  # a key behind the reports: nothing of theirs may be waiting with it
sleep 0.5
capture
cmp -s "$work/screen" "$work/first" || fail "a click changed the screen"

# The wheel down, in each form, then up again.
for down in $'\e[Ma!!' $'\e[<65;1;1M' $'\e[97;1;1M'; do
  report "$down"
done
wait_for "the wheel to scroll three lines" '[[ $(row 2) == "$(sed -n 5p "$work/first" | sed "s/ *\$//")" ]]'
for up in $'\e[M`!!' $'\e[<64;1;1M' $'\e[96;1;1M'; do
  report "$up"
done
wait_for "the wheel to scroll back" '[[ $(row 2) == "$(sed -n 2p "$work/first" | sed "s/ *\$//")" ]]'

keys Escape
expect_exit 0 "Esc after the mouse reports"
