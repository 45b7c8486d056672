#!/usr/bin/env bash
# In a real terminal (tmux, 80 x 25): follow a menu entry of the built-in manual with its digit,
# then search for a word of the heading it leads to and find the match colour on the screen.
# The entry, its target and the word are read from the manual the program carries, so the test
# follows the manual as it changes.
set -euo pipefail

name=links
source "$(dirname "$0")/tmux-lib.bash"
"$pack" --extract "$program" "$work/manual.raw" || fail "cannot extract the manual"

# The entry a digit follows from the first page, as the viewer scans for it: the first
# occurrence of the digit on the first 24 lines followed by codes and the link mark.
PYTHONPATH=$e2e python3 - "$work/manual.raw" >"$work/plan" <<'EOF' || fail "the built-in manual has no usable menu entry on its first page"
import re, sys
from screen import CODES, LINK, read_document, shown_line

lines = read_document(sys.argv[1])[1]
page = b'\n'.join(lines[:24])
for digit in b'123456789':
    i = page.find(bytes([digit]))
    while i >= 0:
        j = i + 1
        while j < len(page) and page[j] in CODES:
            j += 1
        if j < len(page) and page[j] == LINK:
            break
        i = page.find(bytes([digit]), j)
    if i < 0:
        continue
    target = re.match(rb'\d{0,4}', page[j + 1:]).group()
    if not target or not 1 <= int(target) <= len(lines):
        continue
    heading = shown_line(lines[int(target) - 1])
    words = re.findall(r'[A-Za-z]{4,}', heading)
    if not heading or not words:
        continue
    print(chr(digit))
    print(int(target))
    print(heading)
    print(words[0])
    sys.exit(0)
sys.exit(1)
EOF
{ read -r digit; read -r target; read -r heading; read -r word; } <"$work/plan"
echo "entry $digit leads to line $target: '$heading'; searching for '$word'"

# The cells in light green on blue (the match colour 1Ah in the terminal's 16 colours) as
# "row:column=character".
painted() { capture_colours; cells painted 10 1; }

start_session -e TEXTSHOW_COLORS=16 -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 "$program"
wait_for "the first page" '[[ $(row 25) == *"Esc to exit"* ]]'
first_row2=$(row 2)

# Follow the entry: its target line on row 2 and BottomLine, target + 22, at the right end.
keys "$digit"
wait_for "line $target on row 2" '[[ $(row 2) == "$heading" ]]'
[[ $(row 25) =~ ([0-9]+)$ ]] || fail "no line number on row 25"
(( BASH_REMATCH[1] == target + 22 )) || fail "row 25 shows line ${BASH_REMATCH[1]}, expected $((target + 22))"
[[ -z $(painted) ]] || fail "cells in the match colour before any search"

# Search for the word in small letters: the overlay shows it in its own case, in light green on
# blue, as one run of cells on one row and nowhere else.
keys f
wait_for "the Find field" '[[ $(row 25) == "Find: "* ]]'
keys -l "${word,,}"
keys Enter
wait_for "the match colour" '[[ -n $(painted) ]]'
read -r -a match <<<"$(cells painted 10 1)"  # of the capture that showed the match
capture  # and the text of a screen that shows it
shown_word=""
match_row=${match[0]%%:*}
previous=""
for cell in "${match[@]}"; do
  [[ ${cell%%:*} == "$match_row" ]] || fail "the overlay spans rows: ${match[*]}"
  column=${cell#*:}
  column=${column%%=*}
  [[ -z $previous || $column -eq $((previous + 1)) ]] || fail "the overlay has a gap: ${match[*]}"
  previous=$column
  shown_word+=${cell#*=}
done
[[ ${shown_word,,} == "${word,,}" ]] || fail "the overlay shows '$shown_word', expected '$word'"
(( match_row >= 2 && match_row <= 12 )) || fail "the match is on row $match_row"
[[ $(row "$match_row") == *"$shown_word"* ]] || fail "row $match_row does not show '$shown_word'"
[[ $(row 25) == *"Esc to exit"* ]] || fail "the key help is not back on row 25"

# Esc ends the program.
keys Escape
within_deadline '! tm has-session -t main 2>/dev/null' || fail "the program did not end after Esc"
echo "PASS (first page row 2 was '$first_row2')"
