// The entry: the usage and the version, the viewer on the screen, or the plain text without one.
#include "viewer/entry.h"

#include <cstring>
#include <initializer_list>

#include "document/block.h"
#include "document/colour_schemes.h"
#include "document/line_index.h"
#include "screen/console.h"
#include "viewer/program.h"
#include "viewer/startup.h"
#include "viewer/version.h"

namespace textshow {
namespace {

// The one argument when there is exactly one; the words are split again as one command line.
bool SingleArgument(std::span<const char* const> words, std::string_view& argument) {
  int count = 0;
  for (const char* word : words) {
    std::string_view first;
    const int here = CountArguments(word, first);
    if (count == 0 && here > 0) argument = first;
    count += here;
  }
  return count == 1;
}

// Writes `text` to standard output, each LF as the platform's line end; false once standard
// output took no more.
bool WriteLines(Platform& platform, std::string_view text) {
  TextSink& out = platform.StandardOutput();
  const std::string_view end = platform.Convention().lineEnd;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    const std::string_view line = text.substr(0, lf);
    if (!line.empty() && !out.Write(line.data(), line.size())) return false;
    if (lf == std::string_view::npos) break;
    if (!out.Write(end.data(), end.size())) return false;
    text.remove_prefix(lf + 1);
  }
  return true;
}

// A complaint on standard error, "NAME: " and the parts, in one write where it fits.
void Complain(Platform& platform, std::string_view name, std::initializer_list<std::string_view> message) {
  char line[512];
  size_t n = 0;
  bool fits = true;
  auto add = [&](std::string_view part) {
    if (!fits) {
      platform.WriteError(part);
    } else if (n + part.size() <= sizeof line) {
      std::memcpy(line + n, part.data(), part.size());
      n += part.size();
    } else {
      platform.WriteError(std::string_view(line, n));
      platform.WriteError(part);
      fits = false;
    }
  };
  add(name);
  add(": ");
  for (std::string_view part : message) add(part);
  add("\n");
  if (fits) platform.WriteError(std::string_view(line, n));
}

static_assert(kLastColourScheme == 18, "the usage names the schemes 0 to 18");

int Usage(Platform& platform, std::string_view name) {
  const Platform::Conventions& c = platform.Convention();
  WriteLines(platform, "Usage: ") && WriteLines(platform, name) &&
      WriteLines(platform, c.slashOptions ? " [SCHEME | --help | /? | --version]\n" : " [SCHEME | --help | --version]\n") &&
      WriteLines(platform,
                 "Shows the document it carries on an 80 x 25 text screen. SCHEME, 0 to 18, is a\n"
                 "colour scheme to show it in instead of its own colours.\n"
                 "\n"
                 "Keys: Down, Space, Up: a line; PgDn, PgUp: a page; Home, End: the first or the\n"
                 "last page; 1 to 9: follow the menu entry with that digit; F: find a text; R:\n"
                 "find it again; P: print or save to a file, where the document allows it; Esc:\n"
                 "leave; Ctrl+C: leave at once.\n") &&
      (c.environment.empty() || WriteLines(platform, "\nEnvironment:\n")) && WriteLines(platform, c.environment);
  return 0;
}

int Version(Platform& platform) {
  WriteLines(platform, "textshow ") && WriteLines(platform, kVersion) && WriteLines(platform, "\n");
  return 0;
}

}  // namespace

int RunProgram(Platform& platform, const ProgramArguments& arguments) {
  std::string_view argument;
  const bool single = SingleArgument(arguments.words, argument);
  if (single && (argument == "--help" || argument == "-h" || (argument == "/?" && platform.Convention().slashOptions))) {
    return Usage(platform, arguments.name);
  }
  if (single && argument == "--version") return Version(platform);
  if (!platform.ScreenOnStandardOutput()) return platform.WithoutScreen(arguments.name);

  static const Document doc = ProgramDocument();
  static Console console(platform.StartMachine());
  static Program program(console, doc);
  RunViewer(program, single ? argument : std::string_view{});
}

int WriteDocumentOut(Platform& platform, std::string_view name) {
  const Document doc = ProgramDocument();
  LineIndex index;  // 14 KB, once
  BuildLineIndex(doc, index);
  if (!index.FileAllowed) {
    Complain(platform, name,
             {"standard output is not a ", platform.Convention().screen, ", and this document may not be saved to a file"});
    return 1;
  }
  if (!WritePlainText(doc, index, platform.Convention().utf8, platform.StandardOutput())) {
    Complain(platform, name, {"cannot write the document: ", platform.WriteFailure()});
    return 1;
  }
  return 0;
}

}  // namespace textshow
