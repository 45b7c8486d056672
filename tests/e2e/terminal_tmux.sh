#!/usr/bin/env bash
# The terminal machine in a real terminal (tmux, 80 x 25), under an interactive shell with job
# control: glyphs and colours as tmux stores them, keys, and the terminal given back (main
# screen, cursor visible, cooked mode) after Esc, Ctrl-C, the ending and the fatal signals and
# a stop; the resize notice; the usage message on the main screen; and the refusal to run
# without a terminal.
set -euo pipefail

build=${TEXTSHOW_BUILD_DIR:?TEXTSHOW_BUILD_DIR must name the build directory}
program=$build/textshow
work=$(mktemp -d)
socket=textshow-e2e-terminal-$$-$RANDOM

tm() { tmux -L "$socket" "$@"; }
cleanup() {
  tm kill-server 2>/dev/null || true
  # A process the server ended may still be writing into the folder for a moment.
  rm -rf "$work" 2>/dev/null || { sleep 0.3; rm -rf "$work" 2>/dev/null || true; }
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  tm capture-pane -p -t t >&2 2>/dev/null || true
  exit 1
}

[[ -x $program ]] || fail "no program at $program"

# Standard input or output not a terminal: told on standard error, exit code 1.
set +e
"$program" </dev/null >"$work/out" 2>"$work/err"
rc=$?
set -e
[[ $rc == 1 ]] || fail "exit code $rc without a terminal"
grep -qx "textshow: standard input and output must be a terminal" "$work/err" || fail "no message without a terminal"
[[ ! -s $work/out ]] || fail "output written without a terminal"

tm -f /dev/null new-session -d -s t -x 80 -y 25 "env -i PATH=$PATH HOME=$work HISTFILE=/dev/null TERM=tmux-256color LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile -i"
tm set-option -g status off
tm send-keys -t t "ulimit -c 0; cd $work" Enter
tm resize-window -t t -x 80 -y 25 2>/dev/null || true

screen() { tm capture-pane -p -t t; }
state() { tm display -p -t t '#{alternate_on} #{cursor_flag}'; }
wait_for() {  # pattern [what]
  for _ in $(seq 200); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "${2:-screen never showed: $1}"
}
wait_state() {  # expected alternate_on and cursor_flag
  for _ in $(seq 200); do
    [[ $(state) == "$1" ]] && return 0
    sleep 0.05
  done
  fail "pane state $(state), expected $1"
}
child() { pgrep -P "$(tm display -p -t t '#{pane_pid}')" | head -1; }
run() {  # the command line typed into the shell
  tm send-keys -t t "clear" Enter
  sleep 0.1
  tm send-keys -t t "$1" Enter
}
status_row() { screen | sed -n 25p; }

wait_for '$'

# Glyphs and colours: the status row's arrows are the cell bytes 18h and 19h. In truecolor
# every colour is one of the VGA palette; in 16 colours the same cell names the same PC colour
# through the ANSI order.
colours_of_arrow() {  # prints "fg bg" of the cell holding the up arrow on row 25, as PC colours
  tm capture-pane -p -e -t t -S 24 -E 24 | python3 -c '
import re, sys
line = sys.stdin.read()
vga = ["000000","0000aa","00aa00","00aaaa","aa0000","aa00aa","aa5500","aaaaaa",
       "555555","5555ff","55ff55","55ffff","ff5555","ff55ff","ffff55","ffffff"]
ansi_to_pc = [0, 4, 2, 6, 1, 5, 3, 7]
fg = bg = None
pos = 0
for m in re.finditer(r"\x1b\[([0-9;]*)m|([^\x1b]+)", line):
    if m.group(2) is not None:
        if "\u2191" in m.group(2):
            print(fg, bg)
            sys.exit(0)
        continue
    p = [int(x) if x else 0 for x in m.group(1).split(";")]
    i = 0
    while i < len(p):
        n = p[i]
        if n == 0: fg = bg = None
        elif n in (38, 48) and p[i+1] == 2:
            rgb = "%02x%02x%02x" % tuple(p[i+2:i+5])
            if rgb not in vga: print("not-vga", rgb); sys.exit(0)
            if n == 38: fg = vga.index(rgb)
            else: bg = vga.index(rgb)
            i += 4
        elif 30 <= n <= 37: fg = ansi_to_pc[n-30]
        elif 90 <= n <= 97: fg = ansi_to_pc[n-90] + 8
        elif 40 <= n <= 47: bg = ansi_to_pc[n-40]
        elif 100 <= n <= 107: bg = ansi_to_pc[n-100] + 8
        i += 1
print("no-arrow")
'
}

run "TEXTSHOW_COLORS=truecolor $program; echo rc=\$?"
wait_for "↑/↓"
wait_state "1 0"
true_colours=$(colours_of_arrow)
[[ $true_colours =~ ^[0-9]+\ [0-9]+$ ]] || fail "arrow cell in truecolor: $true_colours"

# A key: PgDn moves on (the line number on row 25 changes), Esc ends.
before=$(status_row)
tm send-keys -t t PgDn
for _ in $(seq 200); do [[ $(status_row) != "$before" ]] && break; sleep 0.05; done
[[ $(status_row) != "$before" ]] || fail "PgDn changed nothing"
tm send-keys -t t Escape
wait_for "rc=0" "Esc did not end the program with 0"
wait_state "0 1"

run "TEXTSHOW_COLORS=16 $program; echo rc=\$?"
wait_for "↑/↓"
ansi_colours=$(colours_of_arrow)
[[ $ansi_colours == "$true_colours" ]] || fail "16 colours give '$ansi_colours', truecolor '$true_colours'"

# Ctrl-C: the terminal given back first, then ^C where the user's cursor stands, exit 255.
tm send-keys -t t C-c
wait_for "rc=255" "Ctrl-C did not end the program with 255"
wait_state "0 1"
screen | grep -q '^\^Crc=255$\|^\^C$' || fail "no ^C on the main screen"

# SIGINT is Ctrl-Break (exit code 255); the ending signals and the fatal ones end by the signal.
# Each time the terminal is given back.
for signal in INT:255 TERM:143 HUP:129 QUIT:131 SEGV:139 ABRT:134; do
  run "$program; echo rc=\$?"
  wait_for "↑/↓"
  kill -"${signal%:*}" "$(child)"
  wait_for "rc=${signal#*:}" "SIG${signal%:*} did not end the program by the signal"
  wait_state "0 1"
done

# A stop from outside gives the terminal back to the shell; fg takes it over and redraws.
run "$program"
wait_for "↑/↓"
kill -TSTP "$(child)"
wait_state "0 1"
wait_for "Stopped"
tm send-keys -t t "stty -a | grep -o -- ' icanon\| echo ' | tr -d ' ' | tr '\n' '+'; echo" Enter
wait_for "icanon+echo+" "the shell did not get cooked mode back"
tm send-keys -t t "fg" Enter
wait_for "↑/↓" "no redraw after fg"
wait_state "1 0"
tm send-keys -t t Escape
wait_state "0 1"

# Ctrl-Z typed at the program stops it the same way.
run "$program"
wait_for "↑/↓"
tm send-keys -t t C-z
wait_state "0 1"
wait_for "Stopped" "Ctrl-Z did not stop the program"
tm send-keys -t t "fg" Enter
wait_for "↑/↓" "no redraw after Ctrl-Z and fg"
wait_state "1 0"

# A SIGTERM while stopped (the shell's kill sends a SIGCONT behind it) ends the program.
tm send-keys -t t C-z
wait_state "0 1"
tm send-keys -t t "kill %1; sleep 0.3; jobs" Enter
wait_for "Terminated" "a SIGTERM while stopped did not end the program"
run "$program"
wait_for "↑/↓"

# A terminal too small: a one-line notice, and the page again once it is large enough.
tm resize-window -t t -x 60 -y 20
wait_for "Please enlarge the terminal to 80 x 25"
tm resize-window -t t -x 80 -y 25
wait_for "↑/↓" "no redraw after the resize"
screen | grep -q "Please enlarge" && fail "the notice stayed"
tm send-keys -t t Escape
wait_state "0 1"

# A rejected argument: the usage message on the main screen, never in the alternate one.
run "$program 99; echo rc=\$?"
wait_for "rc=0"
screen | grep -qx "Valid colours 0..18" || fail "no usage message on the main screen"
wait_state "0 1"

echo "terminal_tmux: all checks passed"
