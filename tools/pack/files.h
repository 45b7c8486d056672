// The tool's files: inputs read up to a bound, and an output that is either whole or not there.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace textshow::pack {

enum class ReadResult { Done, Failed, TooLarge };

// Reads fd to its end, but no more than limit + 1 bytes: more than limit is TooLarge.
ReadResult ReadAtMost(int fd, size_t limit, std::string& bytes, std::string& error);
// A file that is to be a regular file (a program) is refused at once when it is not, so that a
// FIFO without a writer cannot hold the tool; anything that reads is taken otherwise (a
// document may come through a pipe).
enum class FileKind { Any, Regular };
ReadResult ReadFileAtMost(const std::string& path, size_t limit, std::string& bytes, std::string& error,
                          FileKind kind = FileKind::Any);

// Where OUTPUT is written.
struct Output {
  bool toStandardOutput = false;
  std::string path;  // the file replaced or made: for a symbolic link, the file it leads to
};

// Checks OUTPUT before anything is read: "-" is standard output; a symbolic link stands for the
// regular file it leads to, so that the link stays; a name that ends in "/" or that is anything
// but a regular file (a device, a FIFO, a socket, a folder) is refused and left as it is.
// Returns an empty string on success, else what is wrong.
std::string ResolveOutput(const std::string& name, Output& output);

// How the file is made before it gets its name. Unnamed: an unnamed file in the output's
// folder, linked in at the end, so that nothing is left behind when the process is killed
// while writing; where the file system cannot make one, Named is taken instead. Named: a
// hidden file beside the output, renamed over it, with the signals that end a process held
// meanwhile. Either way an existing output is replaced by a rename, never emptied first.
enum class TempFile { Unnamed, Named };

// Writes bytes as the output, synced, with mode (masked with the umask). On failure the output
// is as it was and no temporary file is left. Beyond a file size limit, or into a closed pipe,
// the write fails with a message only where SIGXFSZ and SIGPIPE are ignored, as the tool does.
bool WriteOutput(const Output& output, std::string_view bytes, mode_t mode, std::string& error,
                 TempFile temp = TempFile::Unnamed);

}  // namespace textshow::pack
