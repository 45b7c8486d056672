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
python3 - "$work/manual.raw" >"$work/plan" <<'EOF' || fail "the built-in manual has no usable menu entry on its first page"
import re, sys

data = open(sys.argv[1], 'rb').read()
if data[:1] in (b'#', b'f', b'p'):
    data = data[data.index(b'\n') + 1:] if b'\n' in data else b''
lines = data.split(b'\n')
if lines and lines[-1] == b'':
    lines.pop()
codes = set(b'\x03\x04\x05\x06\x10\x11')

def shown(line):
    """The line as the renderer shows it, cut at column 80."""
    out, i = [], 0
    while i < len(line):
        b = line[i]
        i += 1
        if b == 9:
            out.append(' ' * 8)
        elif b == 15:
            while i < len(line) and 48 <= line[i] <= 57:
                i += 1
        elif b not in codes:
            out.append(bytes([b]).decode('cp437'))
    return ''.join(out)[:80].rstrip()

page = b'\n'.join(lines[:24])
for digit in b'123456789':
    i = page.find(bytes([digit]))
    while i >= 0:
        j = i + 1
        while j < len(page) and page[j] in codes:
            j += 1
        if j < len(page) and page[j] == 15:
            break
        i = page.find(bytes([digit]), j)
    if i < 0:
        continue
    target = re.match(rb'\d{0,4}', page[j + 1:]).group()
    if not target or not 1 <= int(target) <= len(lines):
        continue
    heading = shown(lines[int(target) - 1])
    words = [w for w in re.findall(r'[A-Za-z]{4,}', heading)]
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

# The screen as text, and the cells in light green on blue (the match colour 1Ah in the
# terminal's 16 colours) as "row:column=character".
cat >"$work/screen.py" <<'EOF'
import re, sys

text = sys.stdin.read()
fg, bg = 39, 49
rows, cells = [], []
for row, line in enumerate(text.split('\n')[:25], start=1):
    plain, column = [], 0
    for part in re.split(r'(\x1b\[[0-9;]*m)', line):
        if part.startswith('\x1b['):
            params = [int(p) if p else 0 for p in part[2:-1].split(';')]
            k = 0
            while k < len(params):
                p = params[k]
                if p == 0:
                    fg, bg = 39, 49
                elif 30 <= p <= 39 or 90 <= p <= 97:
                    fg = p
                elif 40 <= p <= 49 or 100 <= p <= 107:
                    bg = p
                elif p in (38, 48):
                    k += 2 if params[k + 1] == 5 else 4
                k += 1
            continue
        for ch in part:
            column += 1
            plain.append(ch)
            if fg == 92 and bg == 44:
                cells.append(f'{row}:{column}={ch}')
    rows.append(''.join(plain).rstrip())
mode = sys.argv[1]
if mode == 'text':
    print('\n'.join(rows))
elif mode == 'row':
    print(rows[int(sys.argv[2]) - 1] if int(sys.argv[2]) <= len(rows) else '')
else:
    print(' '.join(cells))
EOF

capture() { tmux -L "$socket" capture-pane -p -e -t main >"$work/capture"; python3 "$work/screen.py" text <"$work/capture" >"$work/screen"; }
row() { python3 "$work/screen.py" row "$1" <"$work/capture"; }
painted() { python3 "$work/screen.py" painted <"$work/capture"; }

# Waits until the shell test in $1 holds on a fresh capture.
wait_for() {
  local what=$1 test=$2
  for _ in $(seq 1 100); do
    capture
    if eval "$test"; then return 0; fi
    sleep 0.05
  done
  fail "timed out waiting for $what"
}

tmux -L "$socket" -f /dev/null new-session -d -s main -x 80 -y 25 \
  "env TEXTSHOW_COLORS=16 LANG=C.UTF-8 LC_ALL=C.UTF-8 $program"
wait_for "the first page" '[[ $(row 25) == *"Esc to exit"* ]]'
first_row2=$(row 2)

# Follow the entry: its target line on row 2 and BottomLine, target + 22, at the right end.
tmux -L "$socket" send-keys -t main "$digit"
wait_for "line $target on row 2" '[[ $(row 2) == "$heading" ]]'
[[ $(row 25) =~ ([0-9]+)$ ]] || fail "no line number on row 25"
(( BASH_REMATCH[1] == target + 22 )) || fail "row 25 shows line ${BASH_REMATCH[1]}, expected $((target + 22))"
[[ -z $(painted) ]] || fail "cells in the match colour before any search"

# Search for the word in small letters: the overlay shows it in its own case, in light green on
# blue, as one run of cells on one row and nowhere else.
tmux -L "$socket" send-keys -t main f
wait_for "the Find field" '[[ $(row 25) == "Find: "* ]]'
tmux -L "$socket" send-keys -t main -l "${word,,}"
tmux -L "$socket" send-keys -t main Enter
wait_for "the match colour" '[[ -n $(painted) ]]'
read -r -a cells <<<"$(painted)"
shown_word=""
match_row=${cells[0]%%:*}
previous=""
for cell in "${cells[@]}"; do
  [[ ${cell%%:*} == "$match_row" ]] || fail "the overlay spans rows: ${cells[*]}"
  column=${cell#*:}
  column=${column%%=*}
  [[ -z $previous || $column -eq $((previous + 1)) ]] || fail "the overlay has a gap: ${cells[*]}"
  previous=$column
  shown_word+=${cell#*=}
done
[[ ${shown_word,,} == "${word,,}" ]] || fail "the overlay shows '$shown_word', expected '$word'"
(( match_row >= 2 && match_row <= 12 )) || fail "the match is on row $match_row"
[[ $(row "$match_row") == *"$shown_word"* ]] || fail "row $match_row does not show '$shown_word'"
[[ $(row 25) == *"Esc to exit"* ]] || fail "the key help is not back on row 25"

# Esc ends the program.
tmux -L "$socket" send-keys -t main Escape
for _ in $(seq 1 100); do
  tmux -L "$socket" has-session -t main 2>/dev/null || break
  sleep 0.05
done
! tmux -L "$socket" has-session -t main 2>/dev/null || fail "the program did not end after Esc"
echo "PASS (first page row 2 was '$first_row2')"
