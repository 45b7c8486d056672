#!/usr/bin/env bash
# The reader's own terminal in tmux: 80 x 24 without the title row, a larger terminal coloured
# only where the screen stands, the notice on a smaller one (keys wait, Esc ends), a terminal
# without an alternate screen cleared at the end, and the look without colour.
set -euo pipefail

name=sizes
source "$(dirname "$0")/tmux-lib.bash"
"$pack" --extract "$program" "$work/manual.raw" || fail "cannot extract the manual"
title=$(python3 "$e2e/screen.py" title "$work/manual.raw")

# Fails unless no cell right of column 80 or below row 25 holds a glyph or a colour.
expect_nothing_outside() {  # what
  capture_colours
  local outside
  outside=$(PYTHONPATH=$e2e python3 -c '
import sys
from screen import cells
rows = cells(open(sys.argv[1], encoding="utf-8", errors="replace").read())
print(" ".join("%d:%d" % (r, c) for r, row in enumerate(rows, start=1) for c, (ch, fg, bg) in enumerate(row, start=1)
               if (c > 80 or r > 25) and (ch != " " or fg != "-" or bg != "-")))' "$work/colours")
  [[ -z $outside ]] || fail "$1: cells outside the screen are drawn or coloured: $outside"
}

start_session -e TEXTSHOW_COLORS=16 -e LANG=C.UTF-8 "$(recording_exit "$program")"
wait_text "Esc to exit" "the first page"

# 80 x 24: the title row goes, the text starts on the first row and the status row stands on
# the last; keys work; at 25 rows the title comes back.
tm resize-window -t main -x 80 -y 24
wait_for "the page without its title row" '[[ $(row 24) == *"L:   23" && $(row 1) != "$title" ]]'
first_text=$(row 1)
keys Down
wait_for "Down on 24 rows" '[[ $(row 24) == *"L:   24" ]]'
keys Up
wait_for "Up on 24 rows" '[[ $(row 24) == *"L:   23" && $(row 1) == "$first_text" ]]'
tm resize-window -t main -x 80 -y 25
wait_for "the title row back" '[[ $(row 1) == "$title" && $(row 2) == "$first_text" && $(row 25) == *"L:   23" ]]'

# Larger: the screen at the top-left, and nothing around it, after paging and a question too.
tm resize-window -t main -x 110 -y 32
wait_for "the page on a larger terminal" '[[ $(row 1) == "$title" && $(row 25) == *"L:   23" ]]'
expect_nothing_outside "a larger terminal"
keys PgDn
wait_for "PgDn on a larger terminal" '[[ $(row 25) == *"L:   45" ]]'
keys Down
wait_for "Down on a larger terminal" '[[ $(row 25) == *"L:   46" ]]'
expect_nothing_outside "after paging"
keys F
wait_text "Find:" "the Find prompt"
expect_nothing_outside "with the Find prompt"
keys Escape
wait_for "the prompt gone" '[[ $(row 25) == " More.."* ]]'
expect_nothing_outside "after the prompt"

# Smaller than 80 x 24: the notice; a key typed meanwhile waits for the screen, Esc ends.
tm resize-window -t main -x 79 -y 30
wait_text "Please enlarge the terminal to 80 x 24"
keys Down
sleep 0.2
tm resize-window -t main -x 80 -y 25
wait_for "the page again, and the Down that waited" '[[ $(row 25) == *"L:   47" ]]'
tm resize-window -t main -x 60 -y 20
wait_text "Please enlarge the terminal" "the notice again"
keys Escape
wait_text ENDED "Esc on the notice to end the program"
expect_exit 0 "Esc on the notice"
wait_state "0 1"
stop_server

# A terminal without an alternate screen (the Linux console's TERM): never switched to one; at
# the end the page stays and the cursor stands on the last row, cleared.
: >"$work/code"
start_session -e LANG=C.UTF-8 "TERM=linux $program; echo \$? >'$work/code'; sleep 30"
wait_text "Esc to exit" "the first page on the Linux console's TERM"
[[ $(pane_state) == "0 0" ]] || fail "pane state $(pane_state) without an alternate screen, expected 0 0"
keys Escape
expect_exit 0 "Esc without an alternate screen"
capture
[[ -n $(row 1) && -z $(row 25) ]] || fail "the page is not left above a cleared last row"
[[ $(tm display -p -t main '#{cursor_y}') == 24 ]] || fail "the cursor is not on the last row"
stop_server

# Without colour: no colour sent, the status row in reverse video against the plain text.
start_session -e NO_COLOR=1 -e LANG=C.UTF-8 "$(recording_exit "$program")"
wait_text "Esc to exit" "the first page without colour"
tm capture-pane -p -e -t main >"$work/plain"
grep -q $'\e\\[[0-9;]*\\(3[0-7]\\|4[0-7]\\|9[0-7]\\|38\\|48\\)' "$work/plain" && fail "colours sent with NO_COLOR"
grep -q $'\e\\[7m\\|\e\\[[0-9;]*;7m\\|\e\\[7;' "$work/plain" || fail "no reverse video with NO_COLOR"
keys Escape
expect_exit 0 "Esc without colour"

echo "terminal_sizes: all checks passed"
