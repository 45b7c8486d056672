/*
 * Runs the viewer on a scripted machine and turns the captured messages, frames and printed bytes
 * into strings. The text builders make strings to compare them with. A TempDir makes a fresh
 * folder the current directory until it is destroyed.
 */
#include "support/viewer_run.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>


namespace textshow::test {

namespace {
// As the terminal machine does: a printer command that has ended gives EPIPE, not a signal.
const bool kSigpipeIgnored = (std::signal(SIGPIPE, SIG_IGN), true);
}  // namespace

bool ShowedMessage(const OutputMachine& machine, std::string_view message) {
  // The added space makes the match end at a word: "Error" does not match a row starting "Errors".
  const std::string shown = std::string(message) + " ";
  for (const std::string& row : machine.messages) {
    if (row.compare(0, shown.size(), shown) == 0) return true;
  }
  return false;
}

std::vector<std::string> OutputMachine::PromptsAtKeyReads() const {
  std::vector<std::string> rows;
  for (const VideoFrame& frame : atKeyReads) {
    std::string row = RowText(frame, 25);
    // On a blank row npos + 1 wraps to 0, leaving an empty string.
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

int ViewerRun::Run() { return RunScripted(machine, program, "").code; }

std::string Printed(const ViewerRun& run) { return {run.machine.printed.begin(), run.machine.printed.end()}; }

TempDir::TempDir() {
  char pattern[] = "/tmp/textshow-output-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  path_ = made;
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  // Empty when mkdtemp failed: the directory never changed.
  if (path_.empty()) return;
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string Header(int page) {
  std::string number = std::to_string(page);
  // Page 12 gets 71 spaces, so its last digit stays in column 73.
  return std::string(73 - number.size(), ' ') + number + "." + LineEnds(6);
}

std::string LineEnds(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += "\r\n";
  return s;
}

std::string NumberedLines(int first, int last, std::string_view end) {
  std::string s;
  for (int n = first; n <= last; ++n) {
    s += "Line " + std::to_string(n);
    s += end;
  }
  return s;
}

}  // namespace textshow::test
