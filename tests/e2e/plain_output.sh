#!/usr/bin/env bash
# Standard output that is no screen: a document that may be saved to a file comes out as plain
# text (header left out, codes and links hidden, tabs as 8 blanks, LF line ends, the reader's
# character set); any other document gets a message on standard error and exit code 1.
set -euo pipefail

name=plain
source "$(dirname "$0")/tmux-lib.bash"

cd "$work"
# Code page 437 bytes: box drawing C9 CD BB, a shade B2.
text=$'Tea \x06green\x05\t1.50\r1\x0f3 next \xC9\xCD\xBB\r\xB2'
for flag in f p '#'; do
  printf '%s' "${flag}Prices"$'\r'"$text" >"doc-$flag"
  "$pack" --cp437 --keep-tabs "doc-$flag" "prog-$flag" || fail "cannot pack the $flag document"
done

expected=$'Tea green        1.50\n1 next ╔═╗\n▓\n'
ascii=$'Tea green        1.50\n1 next +=+\n#\n'

# To a file, to a pipe, and with standard input from /dev/null.
LANG=C.UTF-8 ./prog-f >out-file || fail "to a file: exit code $?"
[[ $(<out-file)$'\n' == "$expected" ]] || fail "to a file: $(od -c out-file | head)"
got=$(LANG=C.UTF-8 ./prog-f </dev/null | cat; echo "rc=${PIPESTATUS[0]}")
[[ $got == "${expected%$'\n'}"$'\n'"rc=0" ]] || fail "to a pipe: $got"
LANG=C ./prog-f >out-ascii || fail "ASCII: exit code $?"
[[ $(<out-ascii)$'\n' == "$ascii" ]] || fail "ASCII stand-ins: $(cat out-ascii)"
[[ $(tail -c1 out-file | od -An -c | tr -d ' ') == '\n' ]] || fail "the last line is not ended by LF"
# A terminal that cannot show a full screen counts as none.
TERM=dumb LANG=C.UTF-8 ./prog-f >out-dumb </dev/null || fail "TERM=dumb: exit code $?"
cmp -s out-dumb out-file || fail "TERM=dumb: not the plain text"

for flag in p '#'; do
  set +e
  LANG=C.UTF-8 "./prog-$flag" >"out-$flag" 2>"err-$flag"
  code=$?
  set -e
  [[ $code == 1 ]] || fail "flag $flag: exit code $code, expected 1"
  [[ ! -s out-$flag ]] || fail "flag $flag: something on standard output"
  [[ $(wc -l <"err-$flag") == 1 && -s err-$flag ]] || fail "flag $flag: not one line on standard error: $(cat "err-$flag")"
done

# A failing standard output is told, not taken for success.
set +e
./prog-f >/dev/full 2>err-full
code=$?
set -e
[[ $code == 1 && -s err-full ]] || fail "/dev/full: exit code $code, message $(cat err-full)"
echo "plain output: ok"
