// textshow-pack: writes a document into a copy of a textshow program, or takes it back out.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/colour_schemes.h"
#include "document/cp437.h"
#include "document/text_format.h"
#include "document/write_all.h"
#include "pack/document.h"
#include "pack/hex.h"
#include "pack/program_file.h"
#include "pack/raw_form.h"
#include "pack/source_form.h"

#ifndef TEXTSHOW_VERSION
#define TEXTSHOW_VERSION "unknown"
#endif

namespace textshow::pack {
namespace {

constexpr const char* kUsage =
    "Usage: textshow-pack [OPTIONS] DOCUMENT OUTPUT\n"
    "       textshow-pack --extract [--source] PROGRAM [FILE]\n";

// $name stands for a number or glyph of the format, filled in by HelpText.
constexpr std::string_view kHelp =
    "Writes DOCUMENT into a copy of a textshow program and saves it as OUTPUT, a program that\n"
    "shows the document. The program read is never changed; OUTPUT is written whole or not at\n"
    "all, and is executable. DOCUMENT - reads standard input.\n"
    "\n"
    "Options:\n"
    "  -p, --program PROGRAM  the program to copy: textshow (20000 bytes of text, the default,\n"
    "                         found beside textshow-pack), textshow-10k (10000 bytes), or any\n"
    "                         program made by textshow-pack, whose document is replaced. A name\n"
    "                         without a / that is not in the current folder is looked for\n"
    "                         beside textshow-pack.\n"
    "  -c, --colours N,H,S    the normal, highlight and status colours as hex bytes, for\n"
    "                         example 07,0E,70 (background in the high digit, foreground in\n"
    "                         the low one)\n"
    "  -s, --scheme N         the colours of the viewer's colour scheme N, 0 to $lastScheme\n"
    "                         Without either, a source's #!colours, else the program's own.\n"
    "      --source           read DOCUMENT in the source form (the default for *.tsrc)\n"
    "      --raw              read DOCUMENT in the raw form (the default otherwise)\n"
    "      --cp437            take a raw DOCUMENT's bytes as code page 437 as they are (no\n"
    "                         UTF-8; a byte order mark is text)\n"
    "      --keep-tabs        keep tab bytes, which show as $tabWidth blanks wherever they stand,\n"
    "                         instead of widening each tab to the next tab stop\n"
    "      --extract PROGRAM [FILE]\n"
    "                         write the document of PROGRAM to FILE (or standard output): in\n"
    "                         the raw form, the stored bytes with CR as LF, which --cp437\n"
    "                         --keep-tabs packs back as they were (unless the text holds LF\n"
    "                         bytes or lacks its final CR); or with --source in the source\n"
    "                         form, which packs again into the same block byte for byte\n"
    "  -h, --help             this text\n"
    "      --version          the version\n"
    "\n"
    "Raw form: the text as UTF-8, each character becoming its code page 437 byte, or, when the\n"
    "file is not UTF-8, its bytes as code page 437 (with a note). CR LF and LF line ends become\n"
    "CR, a missing final CR is added, and a byte order mark is dropped. A first line that begins\n"
    "with # (no printing), f (printing or a file) or p (printing only) is the header line, and a\n"
    "note says so; the rest of it is the title. To begin the text with such a line, put an empty\n"
    "line before it. Bytes $codes switch underline, bold and italic on and off\n"
    "(the highlight colour on the screen); byte $linkMark and digits are a menu link to that line\n"
    "number.\n"
    "\n"
    "Source form: UTF-8 text, LF or CR LF line ends. Every code page 437 character is typed as\n"
    "itself (box drawing, blocks, accented letters, the symbols of 01h-1Fh, $glyph7F for 7Fh).\n"
    "  #!textshow f Title     first line: the header line with its flag (#, f or p) and title\n"
    "  #!colours 07 0E 70     at the top: normal, highlight, status (or: #!colours scheme 5)\n"
    "  {b}bold{/b} {u}underline{/u} {i}italic{/i}\n"
    "  {@name}                gives its line a name\n"
    "  {>name} {>120}         a link to the named line, or to line 120; {>} a link mark alone\n"
    "  {{                     a literal {\n"
    "  {x0F}                  the byte 0Fh (any byte but 0Dh); {x09} a tab byte that stays\n"
    "A menu entry: {b}1{/b}{>keys} The keys. Without #!textshow there is no header line, and a\n"
    "first line may not begin with #, f or p. Lines are counted without the header line.\n"
    "\n"
    "Tabs, in both forms: each tab becomes blanks up to the next tab stop, at column 1, $tabStop2, $tabStop3\n"
    "and so on, as an editor shows it; codes and links take no column there, as on the screen.\n"
    "\n"
    "Checks: the text must fit the program (bytes, CRs included), have at most $maxLines lines, and\n"
    "no line may be wider than $lineColumns screen columns (codes and links 0). A title wider than\n"
    "$titleColumns columns is packed with a warning that the title row cuts it. Errors, warnings and\n"
    "notes go to standard error as DOCUMENT:LINE: or DOCUMENT:LINE:COLUMN:.\n"
    "\n"
    "Exit status: 0 done, 1 refused or failed (no output written), 2 wrong usage.\n";

// "3/4, 6/5 and 16/17": each style's on and off code.
std::string CodePairs() {
  const auto pair = [](uint8_t on, uint8_t off) { return std::to_string(on) + "/" + std::to_string(off); };
  return pair(kUnderlineOn, kUnderlineOff) + ", " + pair(kBoldOn, kBoldOff) + " and " + pair(kItalicOn, kItalicOff);
}

std::string HelpText() {
  const std::pair<std::string_view, std::string> values[] = {
      {"$lastScheme", std::to_string(kLastColourScheme)}, {"$linkMark", std::to_string(LinkMark)},
      {"$tabWidth", std::to_string(kTabWidth)},           {"$glyph7F", std::string(Utf8Glyph(0x7F))},
      {"$maxLines", std::to_string(kMaxLines)},           {"$lineColumns", std::to_string(kLineColumns)},
      {"$titleColumns", std::to_string(kTitleColumns)},   {"$tabStop2", std::to_string(kTabWidth + 1)},
      {"$tabStop3", std::to_string(2 * kTabWidth + 1)},   {"$codes", CodePairs()}};
  std::string text(kHelp);
  for (const auto& [name, value] : values)
    for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
  return text;
}

int Usage(const std::string& why) {
  std::fprintf(stderr, "textshow-pack: %s\n%sTry 'textshow-pack --help'.\n", why.c_str(), kUsage);
  return 2;
}

int Fail(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "textshow-pack: %s: %s\n", what.c_str(), why.c_str());
  return 1;
}

std::string ToolFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string self(path, static_cast<size_t>(n));
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? "." : self.substr(0, slash == 0 ? 1 : slash);
}

std::string FindProgram(const std::string& name) {
  struct stat st;
  if (name.find('/') != std::string::npos || stat(name.c_str(), &st) == 0) return name;
  return ToolFolder() + "/" + name;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<ColourSet> ParseColours(const std::string& text) {
  ColourSet c;
  uint8_t* fields[3] = {&c.normal, &c.highlight, &c.status};
  size_t at = 0;
  for (int k = 0; k < 3; ++k) {
    const size_t end = k < 2 ? text.find(',', at) : text.size();
    if (end == std::string::npos) return {};
    const std::optional<uint8_t> value = ParseHexByte(std::string_view(text).substr(at, end - at));
    if (!value) return {};
    *fields[k] = *value;
    at = end + 1;
  }
  return c;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void Tell(const std::string& document, std::vector<Diagnostic>& diagnostics) {
  std::stable_sort(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  for (const Diagnostic& d : diagnostics) {
    std::string place = document + ":" + std::to_string(d.line) + ":";
    if (d.column > 0) place += std::to_string(d.column) + ":";
    const char* severity = d.severity == Severity::Warning ? "warning: " : d.severity == Severity::Note ? "note: " : "";
    std::fprintf(stderr, "%s %s%s\n", place.c_str(), severity, d.message.c_str());
  }
}

struct Program {
  std::string path;
  std::string bytes;
  BlockLocation block;
};

bool LoadProgram(const std::string& path, Program& program, int& status) {
  program.path = path;
  std::string error;
  if (!ReadWholeFile(path, program.bytes, error)) {
    status = Fail(path, error);
    return false;
  }
  error = LocateBlock(program.bytes, program.block);
  if (!error.empty()) {
    status = Fail(path, error);
    return false;
  }
  return true;
}

int Extract(const std::vector<std::string>& operands, bool source) {
  if (operands.empty() || operands.size() > 2) return Usage("--extract takes PROGRAM and an optional FILE");
  Program program;
  int status = 0;
  if (!LoadProgram(operands[0], program, status)) return status;
  const BlockContents block = ReadBlock(program.bytes, program.block);
  std::string out;
  if (source) {
    out = WriteSource(block.text, block.colours);
  } else {
    out = block.text;
    std::replace(out.begin(), out.end(), static_cast<char>(kCR), '\n');
  }
  if (operands.size() == 1 || operands[1] == "-") {
    if (!WriteAll(STDOUT_FILENO, out.data(), out.size())) return Fail("standard output", std::strerror(errno));
    return 0;
  }
  if (SameFile(operands[1], operands[0])) return Fail(operands[1], "this is the program being read; write to another name");
  std::string error;
  if (!WriteFileAtomically(operands[1], out, 0666, error)) return Fail(operands[1], error);
  return 0;
}

struct PackOptions {
  std::string programName = "textshow";
  std::optional<bool> source;
  std::optional<ColourSet> colours;
  bool asCp437 = false;
  bool keepTabs = false;
};

int Pack(const std::vector<std::string>& operands, const PackOptions& options) {
  if (operands.size() != 2) return Usage("give DOCUMENT and OUTPUT");
  const std::string& documentPath = operands[0];
  const std::string& outputPath = operands[1];
  const std::string programPath = FindProgram(options.programName);
  const bool fromInput = documentPath == "-";
  const std::string documentName = fromInput ? "<stdin>" : documentPath;

  std::string documentBytes, error;
  if (!(fromInput ? ReadAll(STDIN_FILENO, documentBytes, error) : ReadWholeFile(documentPath, documentBytes, error)))
    return Fail(documentName, error);
  Program program;
  int status = 0;
  if (!LoadProgram(programPath, program, status)) return status;
  if (SameFile(outputPath, programPath)) return Fail(outputPath, "this is the program being read; write to another name");
  if (!fromInput && SameFile(outputPath, documentPath))
    return Fail(outputPath, "this is the document; write to another name");

  const bool sourceForm = options.source.value_or(!fromInput && EndsWith(documentPath, ".tsrc"));
  std::vector<Diagnostic> diagnostics;
  Document doc =
      sourceForm ? ReadSource(documentBytes, diagnostics) : ReadRaw(documentBytes, options.asCp437, diagnostics);
  if (!options.keepTabs) ExpandTabs(doc);
  CheckDocument(doc, program.block.capacity, programPath, sourceForm, diagnostics);
  Tell(documentName, diagnostics);
  if (std::any_of(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& d) { return d.severity == Severity::Error; }))
    return 1;

  BlockContents block = ReadBlock(program.bytes, program.block);
  block.colours = options.colours ? *options.colours : doc.colours ? *doc.colours : block.colours;
  block.text = TextOf(doc);
  const std::string out = WithBlock(program.bytes, program.block, block);
  if (CountMarkers(out) != 1)
    return Fail(outputPath, "these colours and the bytes after the block would make a second block marker");
  if (!WriteFileAtomically(outputPath, out, 0777, error)) return Fail(outputPath, error);
  return 0;
}

int Main(int argc, char** argv) {
  std::vector<std::string> operands;
  PackOptions options;
  bool extract = false;
  bool onlyOperands = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (onlyOperands || arg.empty() || arg[0] != '-' || arg == "-") {
      operands.push_back(arg);
      continue;
    }
    std::optional<std::string> attached;
    if (const size_t eq = arg.find('='); arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      attached = arg.substr(eq + 1);
      arg.resize(eq);
    }
    auto value = [&](std::string& into) {
      if (attached) {
        into = *attached;
        return true;
      }
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--") {
      onlyOperands = true;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("textshow-pack %s\n", TEXTSHOW_VERSION);
      return 0;
    } else if (arg == "--extract") {
      extract = true;
    } else if (arg == "--source") {
      options.source = true;
    } else if (arg == "--raw") {
      options.source = false;
    } else if (arg == "--cp437") {
      options.asCp437 = true;
    } else if (arg == "--keep-tabs") {
      options.keepTabs = true;
    } else if (arg == "-p" || arg == "--program") {
      if (!value(options.programName)) return Usage(arg + " needs a PROGRAM");
    } else if (arg == "-c" || arg == "--colours" || arg == "--colors") {
      if (!value(v) || !(options.colours = ParseColours(v)))
        return Usage(arg + " takes three hex bytes: NORMAL,HIGHLIGHT,STATUS");
    } else if (arg == "-s" || arg == "--scheme") {
      if (!value(v) || v.empty() || v.size() > 2 || v.find_first_not_of("0123456789") != std::string::npos ||
          std::stoi(v) > kLastColourScheme)
        return Usage(arg + " takes a colour scheme number from 0 to " + std::to_string(kLastColourScheme));
      options.colours = ColourSchemes[static_cast<size_t>(std::stoi(v))];
    } else {
      return Usage("unknown option " + arg);
    }
  }
  if (extract) return Extract(operands, options.source.value_or(false));
  return Pack(operands, options);
}

}  // namespace
}  // namespace textshow::pack

int main(int argc, char** argv) { return textshow::pack::Main(argc, argv); }
