#!/usr/bin/env bash
# The terminal machine under an interactive shell with job control in a real terminal (tmux,
# 80 x 25): keys from /dev/tty when standard input is no terminal; a ^S typed at the shell while
# the program is stopped does not freeze it after fg; Ctrl-Z during a message and during a
# print job gives the terminal back, and after fg the message and the job go on to their end.
set -euo pipefail

name=endings
source "$(dirname "$0")/tmux-lib.bash"

start_session "env -i PATH=$PATH HOME=$work HISTFILE=/dev/null TERM=tmux-256color LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile -i"
keys "ulimit -c 0; cd $work" Enter
wait_text '$'

run() {  # the command line typed into the shell
  clear_shell
  keys "$1" Enter
}
cooked() {  # the shell has cooked mode back
  keys "stty -a | grep -o -- ' icanon\| echo ' | tr -d ' ' | tr '\n' '+'; echo" Enter
  wait_text "icanon+echo+" "the shell to get cooked mode back ($1)"
}
stop_and_continue() {  # what
  keys C-z
  wait_state "0 1"
  wait_text "Stopped" "Ctrl-Z to stop the program $1"
  keys "fg" Enter
  wait_state "1 0"
}

# Standard input that is no terminal: the keys come from the terminal all the same.
run "$program </dev/null; echo rc=\$?"
wait_text "↑/↓" "the viewer with standard input from /dev/null"
keys End
wait_for "End to show the last page" '[[ $(row 25) == " End "* ]]'
keys Escape
wait_text "rc=0" "Esc to end the program with 0"
wait_state "0 1"
cooked "after standard input from /dev/null"

# A ^S typed at the shell while the program is stopped stops the terminal's output; taking the
# terminal back restarts it. The shell reads its line without editing and fg writes nowhere, so
# that the shell itself does not wait for the stopped output.
keys "set +o emacs" Enter
run "$program"
wait_text "↑/↓"
keys C-z
wait_state "0 1"
wait_text "Stopped"
keys C-s
keys "fg >/dev/null" Enter
wait_state "1 0"
wait_text "↑/↓" "a redraw after ^S and fg"
keys Escape
wait_state "0 1"
keys C-q "set -o emacs" Enter

# Ctrl-Z while a message stands: after fg the message ends and the key help comes back. (No
# "echo rc" behind the program: the shell would run it at the stop.)
run "$program"
wait_text "↑/↓"
keys F "zzqqxxj" Enter
wait_text "NOT FOUND"
stop_and_continue "during a message"
wait_for "the key help after the message" '[[ $(row 25) != *"NOT FOUND"* ]]'
keys Escape
wait_state "0 1"

# Ctrl-Z while a print job waits for its command: after fg the job runs to its end, and the
# command has received everything, as a printer that is a file does.
: >"$work/reference"
run "TEXTSHOW_PRINTER=$work/reference $program; echo rc=\$?"
wait_text "↑/↓"
keys P P Enter N
wait_for "the job to a file to end" '[[ $(row 25) != *PRINTING* ]]'
keys Escape
wait_text "rc=0"
[[ -s $work/reference ]] || fail "nothing printed to the file"

run "TEXTSHOW_PRINTER='|sleep 1.5; cat > $work/printed' $program"
wait_text "↑/↓"
keys P P Enter N
wait_text "PRINTING"
stop_and_continue "during a job"
wait_text "PRINTING" "the banner again after fg"
wait_for "the job to end after fg" '[[ $(row 25) != *PRINTING* ]]'
capture
screen_has "NOT READY" && fail "the job failed after a stop"
cmp -s "$work/reference" "$work/printed" || fail "the command did not get the whole document"
keys Escape
wait_state "0 1"

echo "terminal_endings: all checks passed"
