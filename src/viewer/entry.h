// The program's one entry: every platform's main hands it the platform and the program's
// arguments, and the entry does the rest. With `--help` (`-h`, and `/?` where the platform's
// options start with a slash) it prints a short usage, with `--version` the version, both to
// standard output and with exit code 0. When standard output is the platform's screen, the
// machine takes it over and the viewer runs to the end of the process (a single argument is
// the colour scheme, 0 to 18; any other gets "Valid colours 0..18"). Otherwise a document that
// may be saved is written there as plain text (exit code 0), and any other gets a one-line
// complaint on standard error (exit code 1).
//
// A platform's main is then only what that platform must do:
//
//   int main(int argc, char** argv) {
//     static MyPlatform platform;  // a Platform
//     return RunProgram(platform, ProgramArguments{"name", {argv + 1, argv + argc}});
//   }
#pragma once

#include <span>
#include <string_view>

#include "machine/machine.h"
#include "output/plain_text.h"

namespace textshow {

// What the entry needs of the platform besides its machine.
class Platform {
 public:
  // How the platform writes and names things, for the usage and the complaints.
  struct Conventions {
    std::string_view screen = "terminal";  // what standard output must be: "terminal", "console"
    std::string_view lineEnd = "\n";       // of the usage and the version (a complaint ends in LF)
    bool slashOptions = false;             // "/?" asks for the usage, as on DOS and Windows
    bool utf8 = true;                      // the plain text in UTF-8, or in ASCII stand-ins
    // The environment settings the usage lists: lines of "NAME  what it does", each ended by
    // LF (written as lineEnd); empty: none.
    std::string_view environment;
  };

  virtual const Conventions& Convention() = 0;
  // Whether standard output is the screen the machine shows the document on.
  virtual bool ScreenOnStandardOutput() = 0;
  // The machine, the screen taken over. Where there is no screen or no keyboard to take, the
  // platform says so on standard error and ends the process with code 1.
  virtual Machine& StartMachine() = 0;
  // Where standard output is no screen: the way out without one. A platform whose standard
  // output may be a file or a pipe answers with WriteDocumentOut; the others keep its code out.
  virtual int WithoutScreen(std::string_view name) = 0;
  // Standard output, for the usage, the version and the plain text.
  virtual TextSink& StandardOutput() = 0;
  virtual void WriteError(std::string_view bytes) = 0;
  // After a write to standard output failed: why, as the system tells it.
  virtual std::string_view WriteFailure() = 0;

 protected:
  ~Platform() = default;
};

struct ProgramArguments {
  std::string_view name;                // the program as the reader knows it, for its messages
  std::span<const char* const> words;   // the arguments after the name, as the system split them
};

// The exit code of a way out before the viewer; the viewer's run never returns.
int RunProgram(Platform& platform, const ProgramArguments& arguments);

// The program's document written to standard output as plain text where it may be saved to a
// file (exit code 0); otherwise, or when the writing fails, a complaint (exit code 1).
int WriteDocumentOut(Platform& platform, std::string_view name);

}  // namespace textshow
