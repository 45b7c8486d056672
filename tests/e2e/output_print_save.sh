#!/usr/bin/env bash
# In a real terminal (tmux, 80 x 25): save the built-in manual to a file and print it to
# TEXTSHOW_PRINTER naming a regular file, then compare both byte for byte with what the page
# layout makes of the manual that textshow-pack extracts from the program. The saved file is the
# text that the program writes to a pipe; with TEXTSHOW_SAVE=cp437, saved under a 60-character
# path typed in full, it is the PC's bytes.
set -euo pipefail

name=output
source "$(dirname "$0")/tmux-lib.bash"
"$pack" --extract "$program" "$work/manual.raw" || fail "cannot extract the manual"

# The expected streams, worked out from the document itself: the file gets the text with CR LF
# and tabs as eight blanks; the printer the page-length command, pages of 54 lines under a
# six-line header, form feeds between pages, and line ends up to 60 on the last page.
python3 - "$work/manual.raw" "$work/expected.cp437" "$work/expected.printer" <<'PY' || fail "cannot compute the expected output"
import sys

raw = open(sys.argv[1], 'rb').read().replace(b'\n', b'\r')  # the raw form has LF line ends
if raw[:1] not in (b'f',):
    sys.exit('the manual does not allow output to a file')
text = raw[raw.index(b'\r') + 1:]
codes = {3: b'\x1b-\x01', 4: b'\x1b-\x00', 6: b'\x1bE', 5: b'\x1bF', 16: b'\x1b4', 17: b'\x1b5'}

def line_bytes(line, printer):
    out, i = bytearray(), 0
    while i < len(line):
        b = line[i]
        i += 1
        if b == 15:  # a link: the mark and its digits vanish, codes right behind it stay
            while i < len(line) and line[i] in codes:
                out += codes[line[i]] if printer else bytes([line[i]])
                i += 1
            while i < len(line) and 48 <= line[i] <= 57:
                i += 1
        elif b in codes:
            out += codes[b] if printer else bytes([b])
        elif b == 9:
            out += b'\t' if printer else b' ' * 8
        else:
            out.append(b)
    return bytes(out)

def header(page):
    return str(page).rjust(73).encode() + b'.' + b'\r\n' * 6

lines = text.split(b'\r')
complete, tail = lines[:-1], lines[-1]
body = complete + ([tail] if tail else [])

with open(sys.argv[2], 'wb') as f:
    f.write(b''.join(line_bytes(l, False) + (b'\r\n' if n < len(complete) else b'') for n, l in enumerate(body)))

page_length = 66
out = bytearray(b'\x1bC' + bytes([page_length]) + header(1))
page, on_page = 1, 0
for n, line in enumerate(body):
    if on_page == page_length - 12:
        page += 1
        out += b'\x0c' + header(page)
        on_page = 0
    out += line_bytes(line, True)
    if n < len(complete):
        out += b'\r\n'
        on_page += 1
out += b'\r\n' * max(0, 60 - on_page)
open(sys.argv[3], 'wb').write(out)
print(f'{len(complete)} lines, {page} pages', file=sys.stderr)
PY

printf 'before\n' >"$work/printer"
LC_ALL=C.UTF-8 "$program" >"$work/expected.file" || fail "the plain text of the manual"
grep -q 'é\|─' "$work/expected.file" || fail "the manual's plain text holds no character outside ASCII"

at_rest() { [[ $(row 25) == *'"P"rint, "F"ind, "R"epeat'* ]]; }
destination_question() {
  wait_for "the destination question" '[[ $(row 25) == "Send to \"P\"rinter or \"F\"ile "* ]]'
}
# To the printer: the offered page length 66, then the pause question answered with the key.
to_printer() {  # pause answer
  keys P
  wait_for "the page-length field" '[[ $(row 25) == "Printing page length:  66 "* ]]'
  keys Enter
  wait_for "the pause question" '[[ $(row 25) == "Pause after each page ? (Y/N) "* ]]'
  keys "$1"
}

start_session -e "TEXTSHOW_PRINTER=$work/printer" -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 \
  "$(recording_exit "cd '$work' && '$program'")"
wait_for "the first page" at_rest

# To a file: P, F, the offered OUTFILE.
keys P
destination_question
keys F
wait_for "the file-name field, as wide as the row" '[[ $(row 25) == "Send to file: OUTFILE" ]]'
keys Enter
wait_for "the end of the file job" at_rest

# To the printer: P, P, no pause.
keys P
destination_question
to_printer n
wait_for "the end of the print job" at_rest
keys Escape
expect_exit 0 "Esc after the print job"

# Again through a command, pausing before each further page; the PC's bytes saved under a long
# name first.
rm -f "$work/code"
stop_server
long_name=letters/application-form-for-the-society-of-readers-2025.pcx
[[ ${#long_name} -eq 60 ]] || fail "the long name has ${#long_name} characters"
mkdir "$work/letters"
start_session -e "TEXTSHOW_PRINTER=|cat > piped" -e TEXTSHOW_SAVE=cp437 -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 \
  "$(recording_exit "cd '$work' && '$program'")"
wait_for "the first page" at_rest
keys P
destination_question
keys F
wait_for "the file-name field" '[[ $(row 25) == "Send to file: OUTFILE" ]]'
keys -l "$long_name"
keys Enter
wait_for "the end of the file job" at_rest
keys P
destination_question
to_printer y
pages=$(grep -c $'\f' "$work/expected.printer" || true)
for ((page = 2; page <= pages + 1; ++page)); do
  # The form feed before each question tells this question from the one answered last.
  wait_for "the question before page $page" \
    '[[ $(row 25) == "Continue with next page ? (Y/N) "* && $(tr -cd "\f" <"$work/piped" | wc -c) -eq $((page - 1)) ]]'
  keys y
done
wait_for "the end of the piped job" at_rest
keys Escape
expect_exit 0 "Esc after the piped job"
cmp "$work/piped" "$work/expected.printer" || fail "the command received other bytes than the expected pages"

cmp "$work/OUTFILE" "$work/expected.file" || fail "the saved file differs from the manual's plain text"
cmp "$work/$long_name" "$work/expected.cp437" || fail "the file saved with TEXTSHOW_SAVE=cp437 differs from the PC's bytes"
{ printf 'before\n'; cat "$work/expected.printer"; } >"$work/expected.appended"
cmp "$work/printer" "$work/expected.appended" || fail "the printer file differs from the expected pages"

# The print system, as stand-ins on PATH make it, when TEXTSHOW_PRINTER is unset and there is no
# /dev/lp0: lp gets the pages as text, the lines of the plain text under the page headers.
if [[ ! -e /dev/lp0 ]]; then
  mkdir "$work/bin"
  printf '#!/bin/sh\necho "system default destination: office"\n' >"$work/bin/lpstat"
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/lp.args"\ncat >"%s/lp.input"\n' "$work" "$work" >"$work/bin/lp"
  chmod +x "$work/bin/lpstat" "$work/bin/lp"
  python3 - "$work/expected.file" "$work/expected.lp" <<'PY' || fail "cannot compute the text pages"
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\n')[:-1]
header = lambda page: str(page).rjust(73).encode() + b'.' + b'\n' * 6
out, page, on_page = bytearray(header(1)), 1, 0
for line in lines:
    if on_page == 54:
        page += 1
        out += b'\f' + header(page)
        on_page = 0
    out += line + b'\n'
    on_page += 1
out += b'\n' * max(0, 60 - on_page)
open(sys.argv[2], 'wb').write(out)
PY
  rm -f "$work/code"
  stop_server
  start_session -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 \
    "$(recording_exit "cd '$work' && unset TEXTSHOW_PRINTER && PATH='$work/bin:/usr/bin:/bin' '$program'")"
  wait_for "the first page" at_rest
  keys P
  destination_question
  to_printer n
  wait_for "the end of the job through lp" at_rest
  cmp "$work/lp.input" "$work/expected.lp" || fail "lp received other text than the pages of the plain text"
  grep -qx 'document-format=text/plain' "$work/lp.args" || fail "lp was not told that the job is text: $(cat "$work/lp.args")"
  # A failing lp: its status and its last words on row 25.
  printf '#!/bin/sh\ncat >/dev/null\necho "lp: Error - no default destination available." >&2\nexit 1\n' >"$work/bin/lp"
  keys P
  destination_question
  to_printer n
  wait_for "the failure of lp" '[[ $(row 25) == "lp failed, status 1: lp: Error - no default destination available. "* ]]'
  wait_for "the key help after the message" at_rest
  # No print system at all.
  rm "$work/bin/lpstat"
  keys P
  destination_question
  keys P
  wait_for "the printer not ready" '[[ $(row 25) == "   PRINTER NOT READY "* ]]'
  keys Escape
  expect_exit 0 "Esc after the jobs through lp"
fi
echo "PASS: file $(stat -c %s "$work/OUTFILE") bytes, printer $(stat -c %s "$work/expected.printer") bytes appended"
