#!/usr/bin/env bash
# The built-in manual in a real terminal (tmux, 80 x 25): the first page against the manual
# textshow-pack extracts, with its colours in 16 colours, a PgDn, and Esc giving the terminal
# back with exit code 0.
set -euo pipefail

name=viewer
source "$(dirname "$0")/tmux-lib.bash"
"$pack" --extract "$program" "$work/manual.raw" || fail "cannot extract the manual"

status_attr=0x70 normal_attr=0x13 highlight_attr=0x1E  # the manual's colours

document() { python3 "$e2e/screen.py" "$1" "$work/manual.raw" "${@:2}"; }

# Fails unless the rows from the given one on show the manual's text lines first to last as the
# renderer draws them (but those screen.py leaves out).
expect_rows() {  # row first last
  local line want at
  document shown-lines "$2" "$3" >"$work/expected" || fail "cannot read lines $2 to $3 of the manual"
  while IFS=$'\t' read -r line want; do
    at=$(($1 + line - $2))
    [[ $(row $at) == "$want" ]] || fail "row $at: '$(row $at)', expected '$want'"
  done <"$work/expected"
}

# Fails unless the cell has the attribute's colours: the low four bits the foreground, the next
# three the background, which the top bit makes bright.
expect_colours() {  # row column attribute what
  local attr=$(($3)) got
  local want="$((attr & 15)) $(((attr >> 4) & 7 | (attr & 0x80 ? 8 : 0)))"
  got=$(cells colours "$1" "$2")
  [[ $got == "$want" ]] || fail "$4: colours '$got', expected '$want'"
}

# "row column" of the first highlighted cell on the first page: a highlight code before a
# visible character, with no link mark or tab before it on its line, within the 80 columns.
first_highlight() {
  PYTHONPATH=$e2e python3 - "$work/manual.raw" <<'EOF'
import sys
from screen import COLUMNS, LINK, TAB, read_document, shown_line

lines = read_document(sys.argv[1])[1]
for n, raw in enumerate(lines[:23], start=2):
    on = next((i for i, b in enumerate(raw) if b in (3, 6, 16)), None)
    if on is None or on + 1 >= len(raw) or raw[on + 1] <= 32 or LINK in raw[:on + 2]:
        continue
    column = len(shown_line(raw[:on], strip=False))
    if column < COLUMNS and TAB not in raw[:on]:
        print(n, column + 1)
        break
EOF
}

start_session -e TEXTSHOW_COLORS=16 -e LANG=C.UTF-8 "$(recording_exit "$program")"
wait_text "Esc to exit" "the first page"

# The title row, the 23 text rows and the status row.
[[ $(row 1) == "$(document title)" ]] || fail "title row '$(row 1)', expected '$(document title)'"
expect_rows 2 1 23
[[ $(row 25) == ' More.. "P"rint, "F"ind, "R"epeat, '* ]] || fail "row 25: '$(row 25)'"
[[ $(row 25) == *'L:   23' ]] || fail "row 25 does not end with L:   23: '$(row 25)'"

capture_colours
expect_colours 1 1 $status_attr "title row"
expect_colours 25 41 $status_attr "status row"
expect_colours 2 1 $normal_attr "text row"
cell=$(first_highlight) || fail "cannot look for highlighted text in the manual"
[[ -n $cell ]] || fail "no highlighted text found on the first page"
expect_colours "${cell% *}" "${cell#* }" $highlight_attr "highlight on row ${cell% *}"

keys PgDn
wait_for "the second page" '[[ $(row 25) == *"L:   45" ]]'
expect_rows 2 23 23

keys Escape
wait_text ENDED "the end of the program"
expect_exit 0 "Esc"
wait_state "0 1"
echo "viewer_tmux: all checks passed"
