/* The least a pager in a pty can spend on a key: it waits for the key (poll), reads it and
   writes a frame of the size given, prepared beforehand. Down and PgDn get the first size, the
   other keys the second; Esc ends it.

     floor DOWN_BYTES UP_BYTES */
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const size_t sizes[2] = {(size_t)atol(argv[1]), (size_t)atol(argv[2])};
  const size_t most = sizes[0] > sizes[1] ? sizes[0] : sizes[1];
  char* frame = malloc(most + 1);
  if (frame == NULL) return 1;
  for (size_t i = 0; i < most; ++i) frame[i] = (char)('a' + i % 26);
  struct termios saved, raw;
  tcgetattr(0, &saved);
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);
  (void)!write(1, frame, most);
  for (;;) {
    struct pollfd key = {0, POLLIN, 0};
    if (poll(&key, 1, -1) < 0) break;
    char in[64];
    const ssize_t n = read(0, in, sizeof in);
    if (n <= 0 || (n == 1 && in[0] == 27)) break;
    /* Down ends in B (CSI B or SS3 B), PgDn in 6~. */
    const int down = in[n - 1] == 'B' || (n >= 2 && in[n - 2] == '6');
    (void)!write(1, frame, sizes[down ? 0 : 1]);
  }
  tcsetattr(0, TCSANOW, &saved);
  return 0;
}
