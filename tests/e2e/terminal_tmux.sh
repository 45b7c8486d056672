#!/usr/bin/env bash
# The terminal machine in a real terminal (tmux, 80 x 25), under an interactive shell with job
# control: glyphs and colours as tmux stores them, keys, and the terminal given back (main
# screen, cursor visible, cooked mode) after Esc, Ctrl-C, the ending and the fatal signals and
# a stop; the resize notice; the usage message on the main screen; and the manual as plain text
# without a terminal.
set -euo pipefail

name=terminal
source "$(dirname "$0")/tmux-lib.bash"

# No terminal at all: the manual, which may be saved, comes out as plain text.
set +e
LANG=C.UTF-8 "$program" </dev/null >"$work/out" 2>"$work/err"
rc=$?
set -e
[[ $rc == 0 ]] || fail "exit code $rc without a terminal: $(cat "$work/err")"
grep -q "a document that shows itself" "$work/out" || fail "not the manual as text without a terminal"
[[ ! -s $work/err ]] || fail "a message without a terminal: $(cat "$work/err")"

start_session "env -i PATH=$PATH HOME=$work HISTFILE=/dev/null TERM=tmux-256color LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile -i"
keys "ulimit -c 0; cd $work" Enter
tm resize-window -t main -x 80 -y 25 2>/dev/null || true

child() { pgrep -P "$(tm display -p -t main '#{pane_pid}')" | head -1; }
run() {  # the command line typed into the shell
  clear_shell
  keys "$1" Enter
}

wait_text '$'

# Glyphs and colours: the status row's arrows are the cell bytes 18h and 19h. In truecolor
# every colour is one of the VGA palette; in 16 colours the same cell names the same PC colour
# through the ANSI order.
colours_of_arrow() {  # prints "fg bg" of the cell holding the up arrow on row 25, as PC colours
  capture_colours
  local colours
  colours=$(cells colours-of 25 "↑")
  echo "${colours//vga:/}"
}

run "TEXTSHOW_COLORS=truecolor $program; echo rc=\$?"
wait_text "↑/↓"
wait_state "1 0"
true_colours=$(colours_of_arrow)
[[ $true_colours =~ ^[0-9]+\ [0-9]+$ ]] || fail "arrow cell in truecolor: $true_colours"

# A key: PgDn moves on (the line number on row 25 changes), Esc ends.
capture
before=$(row 25)
keys PgDn
wait_for "PgDn to change row 25" '[[ $(row 25) != "$before" ]]'
keys Escape
wait_text "rc=0" "Esc to end the program with 0"
wait_state "0 1"

run "TEXTSHOW_COLORS=16 $program; echo rc=\$?"
wait_text "↑/↓"
ansi_colours=$(colours_of_arrow)
[[ $ansi_colours == "$true_colours" ]] || fail "16 colours give '$ansi_colours', truecolor '$true_colours'"

# Ctrl-C: the terminal given back first, then ^C where the user's cursor stands, exit 255.
keys C-c
wait_text "rc=255" "Ctrl-C to end the program with 255"
wait_state "0 1"
capture
grep -q '^\^Crc=255$\|^\^C$' "$work/screen" || fail "no ^C on the main screen"

# SIGINT is Ctrl-Break (exit code 255); the ending signals and the fatal ones end by the signal.
# Each time the terminal is given back.
for signal in INT:255 TERM:143 HUP:129 QUIT:131 SEGV:139 ABRT:134; do
  run "$program; echo rc=\$?"
  wait_text "↑/↓"
  kill -"${signal%:*}" "$(child)"
  wait_text "rc=${signal#*:}" "SIG${signal%:*} to end the program by the signal"
  wait_state "0 1"
done

# A stop from outside gives the terminal back to the shell; fg takes it over and redraws.
run "$program"
wait_text "↑/↓"
kill -TSTP "$(child)"
wait_state "0 1"
wait_text "Stopped"
keys "stty -a | grep -o -- ' icanon\| echo ' | tr -d ' ' | tr '\n' '+'; echo" Enter
wait_text "icanon+echo+" "the shell to get cooked mode back"
keys "fg" Enter
wait_text "↑/↓" "a redraw after fg"
wait_state "1 0"
keys Escape
wait_state "0 1"

# Ctrl-Z typed at the program stops it the same way.
run "$program"
wait_text "↑/↓"
keys C-z
wait_state "0 1"
wait_text "Stopped" "Ctrl-Z to stop the program"
keys "fg" Enter
wait_text "↑/↓" "a redraw after Ctrl-Z and fg"
wait_state "1 0"

# A SIGTERM while stopped (the shell's kill sends a SIGCONT behind it) ends the program. The
# shell must have seen the stop (its second "Stopped"), or its kill sends no SIGCONT.
keys C-z
wait_state "0 1"
wait_for "the shell to tell the stop" '(($(grep -c Stopped "$work/screen") >= 2))'
stopped=$(child)
keys "kill %1" Enter
# Ended: gone, or a zombie that the shell has not reaped yet (on a loaded machine it once had
# not after 30 s), whose wait status, the last field of its stat, tells the signal.
state() { [[ -e /proc/$stopped ]] && awk '{print $3, $NF}' "/proc/$stopped/stat" 2>/dev/null; }
within_deadline '[[ -z $(state) || $(state) == Z* ]]' || fail "a SIGTERM while stopped did not end the program ($(state))"
if [[ -n $(state) ]]; then
  [[ $(state) == "Z 15" ]] || fail "the program ended otherwise than by the SIGTERM: $(state)"
else
  keys "jobs" Enter
  wait_text "Terminated" "a SIGTERM while stopped to end the program"
fi
run "$program"
wait_text "↑/↓"

# A terminal too small: a one-line notice, and the page again once it is large enough.
tm resize-window -t main -x 60 -y 20
wait_text "Please enlarge the terminal to 80 x 24"
tm resize-window -t main -x 80 -y 25
wait_text "↑/↓" "a redraw after the resize"
capture
screen_has "Please enlarge" && fail "the notice stayed"
keys Escape
wait_state "0 1"

# A rejected argument: the usage message on the main screen, never in the alternate one.
run "$program 99; echo rc=\$?"
wait_text "rc=0"
capture
grep -qx "Valid colours 0..18" "$work/screen" || fail "no usage message on the main screen"
wait_state "0 1"

echo "terminal_tmux: all checks passed"
