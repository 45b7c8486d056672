// textshow-pack: writes a document into a copy of a textshow program, or takes it back out.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/colour_schemes.h"
#include "document/cp437.h"
#include "document/text_format.h"
#include "pack/document.h"
#include "pack/files.h"
#include "pack/contrast.h"
#include "pack/hex.h"
#include "pack/host.h"
#include "pack/program_file.h"
#include "pack/raw_form.h"
#include "pack/source_form.h"
#include "pack/typography.h"
#include "pack/wrap.h"

#ifndef TEXTSHOW_VERSION
// What --version prints when the build defines no version.
#define TEXTSHOW_VERSION "unknown"
#endif

namespace textshow::pack {
namespace {

// Kept apart from the long help because a usage error prints only these lines, while --help prints
// both.
constexpr const char* kUsage =
    "Usage: textshow-pack [OPTIONS] DOCUMENT OUTPUT\n"
    "       textshow-pack --extract [--source] PROGRAM [FILE]\n";

// $name stands for a number or glyph of the format, filled in by HelpText.
constexpr std::string_view kHelp =
    "Writes DOCUMENT into a copy of a textshow program and saves it as OUTPUT, a program that\n"
    "shows the document. The program read is never changed; OUTPUT is written whole or not at\n"
    "all, and is executable. OUTPUT is a regular file or a new name: a symbolic link keeps\n"
    "leading to the new file, and a device, FIFO, socket or folder is refused and left alone.\n"
    "DOCUMENT - reads standard input, OUTPUT - writes to standard output.\n"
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
    "      --encoding ENC     what a raw DOCUMENT is written in: utf-8 (the default: a file that\n"
    "                         is not is refused where it is not, with a hint), cp1252\n"
    "                         (Windows-1252 and Latin-1, turned into code page 437), or cp437\n"
    "                         (its bytes as they are; a byte order mark is text)\n"
    "      --cp437            the same as --encoding cp437\n"
    "      --strict           refuse the characters of everyday typing that code page 437\n"
    "                         lacks, instead of writing their nearest forms (see below)\n"
    "      --wrap             fold lines wider than $lineColumns columns at the last blank that leaves\n"
    "                         at most $lineColumns before it (a longer word is cut); a style goes on\n"
    "                         in the folded line, and links lead to the same text as before\n"
    "      --title TEXT       write the header line with this title (UTF-8): the document's\n"
    "                         first line is then always text\n"
    "      --allow WHAT       write the header line with what the reader may do: none, printer\n"
    "                         (print), or both (print or save to a file); --title alone: none.\n"
    "                         In a source they replace what its #!textshow line gives.\n"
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
    "Raw form: the text in UTF-8 (or as --encoding says), each character becoming its code page\n"
    "437 byte. CR LF and LF line ends become CR, a missing final CR is added, and a byte order\n"
    "mark is dropped. Without --title and --allow, a first line that begins with # (no printing),\n"
    "f (printing or a file) or p (printing only) is the header line, and a note says so; the rest\n"
    "of it is the title. Bytes $codes switch underline, bold and italic on and off\n"
    "(the highlight colour on the screen); byte $linkMark and digits are a menu link to that line\n"
    "number; a link to line 0 or past the last line is refused.\n"
    "\n"
    "Typography, in both forms: dashes become -, curly quotes and primes straight ones, the\n"
    "ellipsis ..., special spaces (no-break, thin, en, em) blanks, € EUR, ™ TM, © (c), ® (R),\n"
    "‹ › < >, ¦ |, × x, ¾ 3/4, spacing accents ' \" , - ^ ~, and the soft hyphen and zero-width\n"
    "characters nothing; one warning per kind gives the count and the first place. Characters\n"
    "with no such form (emoji, other scripts) are refused.\n"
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
    "  #!no-final-cr          at the top: the last line goes without its CR, as in a block\n"
    "                         that lacks it (--extract --source writes it for such a block)\n"
    "A menu entry: {b}1{/b}{>keys} The keys. Without #!textshow there is no header line, and a\n"
    "first line may not begin with #, f or p. Lines are counted without the header line.\n"
    "\n"
    "Tabs, in both forms: each tab becomes blanks up to the next tab stop, at column 1, $tabStop2, $tabStop3\n"
    "and so on, as an editor shows it; codes and links take no column there, as on the screen.\n"
    "\n"
    "Checks: the text must fit the program (bytes, CRs included), have at most $maxLines lines, and\n"
    "no line may be wider than $lineColumns screen columns (codes and links 0). A title wider than\n"
    "$titleColumns columns is packed with a warning that the title row cuts it. Warnings tell of chosen\n"
    "colours whose text stands below 3:1 against its background on the VGA palette; notes of a\n"
    "document without a header line (its reader can neither print nor save it) and, in the source\n"
    "form, of a style switched on and not off on its line. Every problem of a document is told in\n"
    "one run on standard error as DOCUMENT:LINE: or DOCUMENT:LINE:COLUMN:, $shown at most, errors\n"
    "first, in the order of the file. A DOCUMENT larger than $documentBytes bytes (no program\n"
    "holds more than $capacity bytes of text) and a PROGRAM larger than $programBytes bytes are\n"
    "refused, read no further.\n"
    "A PROGRAM that is an ELF file must be whole and made for this machine.\n"
    "\n"
    "Exit status: 0 done, 1 refused or failed (no output written), 2 wrong usage.\n";

// A textshow program is about 2 MB; a file many times that size is no program, and is not read
// to its end.
constexpr size_t kLargestProgramFile = size_t{64} << 20;

// The largest text a block holds is kLargestCapacity bytes. A document file spends at most 5
// bytes on a text byte ({x00}), 2 on a line end (CR LF), 3 on a UTF-8 character; 16 bytes of
// file for each text byte leave room for long names in links besides.
constexpr size_t kLargestDocumentFile = 16 * (kLargestCapacity + 2);

// "3/4, 6/5 and 16/17": each style's on and off code.
std::string CodePairs() {
  // The pairs come from the format's constants, so the help follows when a code changes.
  const auto pair = [](uint8_t on, uint8_t off) { return std::to_string(on) + "/" + std::to_string(off); };
  return pair(kUnderlineOn, kUnderlineOff) + ", " + pair(kBoldOn, kBoldOff) + " and " + pair(kItalicOn, kItalicOff);
}

// Fills the $names of kHelp with the values the code really uses. A name added to the help needs
// an entry here, or it is printed as it stands.
std::string HelpText() {
  // No name here begins another; otherwise replacing the shorter would spoil the longer. Tab stops
  // are columns counted from 1, hence the + 1: a width of 8 would give 9 and 17.
  const std::pair<std::string_view, std::string> values[] = {
      {"$lastScheme", std::to_string(kLastColourScheme)}, {"$linkMark", std::to_string(LinkMark)},
      {"$tabWidth", std::to_string(kTabWidth)},           {"$glyph7F", std::string(Utf8Glyph(0x7F))},
      {"$maxLines", std::to_string(kMaxLines)},           {"$lineColumns", std::to_string(kLineColumns)},
      {"$titleColumns", std::to_string(kTitleColumns)},   {"$tabStop2", std::to_string(kTabWidth + 1)},
      {"$tabStop3", std::to_string(2 * kTabWidth + 1)},   {"$codes", CodePairs()},
      {"$shown", std::to_string(Diagnostics::kShown)},    {"$documentBytes", std::to_string(kLargestDocumentFile)},
      {"$capacity", std::to_string(kLargestCapacity)},     {"$programBytes", std::to_string(kLargestProgramFile)}};
  std::string text(kHelp);
  // Each search starts from the front again until the name is gone, so a name may occur many
  // times, as $lineColumns does. A value must not contain its own name, or the loop would not end.
  for (const auto& [name, value] : values)
    for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
  return text;
}

// Returns the exit status for wrong usage, so that callers can write return Usage(...) and stop
// there.
int Usage(const std::string& why) {
  std::fprintf(stderr, "textshow-pack: %s\n%sTry 'textshow-pack --help'.\n", why.c_str(), kUsage);
  return 2;
}

// The counterpart of Usage for a refusal or failure: what names the file or stream concerned, and
// the status is 1.
int Fail(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "textshow-pack: %s: %s\n", what.c_str(), why.c_str());
  return 1;
}

// For "07,0E,70" the fields are the bytes 0 to 2, 3 to 5 and 6 to 8. Nothing is returned when a
// comma is missing or a field is no hex byte, so a caller never sees a set filled in halfway.
std::optional<ColourSet> ParseColours(const std::string& text) {
  ColourSet c;
  uint8_t* fields[3] = {&c.normal, &c.highlight, &c.status};
  size_t at = 0;
  for (int k = 0; k < 3; ++k) {
    // The last field takes all that is left, so a fourth colour is not dropped silently but
    // reaches ParseHexByte together with its comma.
    const size_t end = k < 2 ? text.find(',', at) : text.size();
    if (end == std::string::npos) return {};
    const std::optional<uint8_t> value = ParseHexByte(std::string_view(text).substr(at, end - at));
    if (!value) return {};
    *fields[k] = *value;
    // Steps over the comma. After "07,0E," this is the text's size, where substr still gives an
    // empty field instead of throwing.
    at = end + 1;
  }
  return c;
}

// The size is compared first, as the unsigned subtraction would wrap for a string shorter than the
// tail. Case counts: "a.TSRC" does not end with ".tsrc".
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void Tell(const std::string& document, const Diagnostics& diagnostics) {
  const std::vector<Diagnostic> shown = diagnostics.Shown();
  for (const Diagnostic& d : shown) {
    // Line 0 is no line of the file: the document as a whole, or the title given with --title.
    std::string place = document + ":" + (d.line > 0 ? std::to_string(d.line) + ":" : d.column > 0 ? " --title:" : "");
    if (d.column > 0) place += std::to_string(d.column) + ":";
    // An error carries no word of its own; only the milder kinds are marked.
    const char* severity = d.severity == Severity::Warning ? "warning: " : d.severity == Severity::Note ? "note: " : "";
    std::fprintf(stderr, "%s %s%s\n", place.c_str(), severity, d.message.c_str());
  }
  // Shown() may hold back some of what was counted; the difference is told, so that a cut list is
  // not taken for the whole.
  if (diagnostics.Count() > shown.size())
    std::fprintf(stderr, "%s: too many %s; %zu more not shown\n", document.c_str(),
                 diagnostics.HasErrors() ? "errors" : "warnings", diagnostics.Count() - shown.size());
}

// A program's bytes and the place of its document block in them. The location fits only these
// bytes, so the two are filled in together by LoadProgram and handed on together.
struct Program {
  std::string bytes;
  BlockLocation block;
};

// Reads the program and finds its block. When it returns false the message is already printed and
// status holds the exit status; on true status is left as it was.
bool LoadProgram(const std::string& path, Program& program, int& status) {
  std::string error;
  switch (ReadFileAtMost(path, kLargestProgramFile, program.bytes, error)) {
    case ReadResult::Failed:
      status = Fail(path, error);
      return false;
    case ReadResult::TooLarge:
      status = Fail(path, "it is larger than " + std::to_string(kLargestProgramFile) + " bytes: no textshow program");
      return false;
    case ReadResult::Done:
      break;
  }
  // An empty string means the block was found; anything else is the reason this is no program the
  // tool can use.
  error = LocateBlock(program.bytes, program.block);
  if (!error.empty()) {
    status = Fail(path, error);
    return false;
  }
  return true;
}

// ResolveOutput with the refusal printed; status is set only when this returns false, as in
// LoadProgram.
bool ResolvesTo(const std::string& name, Output& output, int& status) {
  const std::string error = ResolveOutput(name, output);
  if (error.empty()) return true;
  status = Fail(name, error);
  return false;
}

// Takes the document out of a program. The output name is settled before the program is read, so a
// bad name is refused without that work. PROGRAM is used as typed: unlike --program, it is not
// looked for beside the tool.
int Extract(const std::vector<std::string>& operands, bool source) {
  if (operands.empty() || operands.size() > 2) return Usage("--extract takes PROGRAM and an optional FILE");
  const std::string fileName = operands.size() == 2 ? operands[1] : "-";
  Output output;
  int status = 0;
  if (!ResolvesTo(fileName, output, status)) return status;
  // The resolved path is compared, so a symbolic link that leads to the program is caught too.
  if (!output.toStandardOutput && SameFile(output.path, operands[0]))
    return Fail(fileName, "this is the program being read; write to another name");
  Program program;
  if (!LoadProgram(operands[0], program, status)) return status;
  const BlockContents block = ReadBlock(program.bytes, program.block);
  std::string out;
  if (source) {
    // The source form carries the colours as well as the text; the raw form below has no place for
    // them.
    out = WriteSource(block.text, block.colours);
  } else {
    out = block.text;
    // The block ends its lines with CR. An LF byte already in the text cannot be told from a line
    // end after this.
    std::replace(out.begin(), out.end(), static_cast<char>(kCR), '\n');
  }
  std::string error;
  // A document gets no execute permission, unlike the program that Pack writes with 0777.
  if (!WriteOutput(output, out, 0666, error))
    return Fail(output.toStandardOutput ? "standard output" : fileName, error);
  return 0;
}

// What the command line asks of Pack. The optional members keep "not given" apart from every real
// value, because Pack then falls back on the document or the program.
struct PackOptions {
  std::string programName = "textshow";
  // Without a value, Pack goes by the ending of the document's name.
  std::optional<bool> source;
  std::optional<ColourSet> colours;
  // Unnamed differs from Utf8: the reader of the raw form is told whether an encoding was asked
  // for.
  Encoding encoding = Encoding::Unnamed;
  bool keepTabs = false;
  bool strict = false;
  bool wrap = false;
  // An empty title still counts as given and brings a header line.
  std::optional<std::string> title;
  std::optional<char> allow;  // the header flag
};

// The header line of --title (read into title) and --allow, in place of a source's own: what
// they do not give comes from that.
void GiveHeader(Document& doc, const PackOptions& options, std::optional<TextLine> title, Diagnostics& diagnostics) {
  // Noted before the lines change, since both the flag and the choice between replacing and
  // inserting depend on it.
  const bool had = doc.hasHeader;
  // The flag comes from --allow, else from the document's own header, else it is the one that
  // permits no output. With --title alone, a source that begins "#!textshow f Old" keeps its f and
  // gets the new title.
  const char flag = options.allow ? *options.allow : had ? doc.lines[0].bytes[0] : static_cast<char>(kFlagNoOutput);
  TextLine header;
  if (title) {
    header = std::move(*title);
    // The first byte of a header line is its flag. HeaderLine was called with kFlagNoOutput, which
    // the settled flag overwrites here.
    header.bytes[0] = flag;
  } else if (had) {
    header = doc.lines[0];
    header.bytes[0] = flag;
  } else {
    // A header with a flag and no title. columns has one entry for each byte, so both are made one
    // long.
    header.bytes.assign(1, flag);
    header.columns.assign(1, 0);
  }
  if (had) {
    // Added before the line is replaced, because its place in the file is read from the old one.
    diagnostics.Add({doc.lines[0].fileLine, 0, Severity::Note,
                     std::string(options.title ? "--title" : "--allow") + " replaces what this line gives"});
    doc.lines[0] = std::move(header);
  } else {
    doc.lines.insert(doc.lines.begin(), std::move(header));
    doc.hasHeader = true;
  }
}

// Makes the new program in memory and writes it as the last step, so that each refusal before then
// leaves the output untouched. Names are checked first, then both files are read, then the
// document is parsed, changed and checked.
int Pack(const std::vector<std::string>& operands, const PackOptions& options) {
  if (operands.size() != 2) return Usage("give DOCUMENT and OUTPUT");
  const std::string& documentPath = operands[0];
  const std::string& outputName = operands[1];
  const std::string programPath = FindProgram(options.programName);
  const bool fromInput = documentPath == "-";
  const std::string documentName = fromInput ? "<stdin>" : documentPath;

  Output output;
  int status = 0;
  if (!ResolvesTo(outputName, output, status)) return status;
  // The output would replace the program it is made from. An output that does not exist yet is the
  // same as no file, so new names pass.
  if (!output.toStandardOutput && SameFile(output.path, programPath))
    return Fail(outputName, "this is the program being read; write to another name");
  // Standard input has no name to compare, so this holds only for a document given by name.
  if (!output.toStandardOutput && !fromInput && SameFile(output.path, documentPath))
    return Fail(outputName, "this is the document; write to another name");

  std::string documentBytes, error;
  // Both ways of reading stop just past the limit, so endless input on standard input ends as
  // TooLarge.
  const ReadResult read = fromInput ? ReadAtMost(STDIN_FILENO, kLargestDocumentFile, documentBytes, error)
                                    : ReadFileAtMost(documentPath, kLargestDocumentFile, documentBytes, error);
  if (read == ReadResult::Failed) return Fail(documentName, error);
  if (read == ReadResult::TooLarge)
    return Fail(documentName, "it is larger than " + std::to_string(kLargestDocumentFile) +
                                  " bytes, far more than any textshow program holds (" +
                                  std::to_string(kLargestCapacity) + " bytes of text at most)");
  Program program;
  if (!LoadProgram(programPath, program, status)) return status;

  // --source or --raw decides. Otherwise a name ending in .tsrc means the source form, and
  // standard input, which has no name, is read as raw.
  const bool sourceForm = options.source.value_or(!fromInput && EndsWith(documentPath, ".tsrc"));
  // --encoding utf-8 is let through, as it asks for what the source form is anyway.
  if (sourceForm && options.encoding != Encoding::Unnamed && options.encoding != Encoding::Utf8)
    return Usage("the source form is UTF-8; --encoding and --cp437 are for the raw form");
  // Either option is enough. The readers are told, because the first line of a raw document is
  // then text even if it begins with #, f or p.
  const bool headerGiven = options.title || options.allow;
  Diagnostics diagnostics;
  // One object serves the title and the text, so a kind met in both is counted together and told
  // once.
  Typography typography(options.strict);
  // The title stands before the text: its characters are told first.
  std::optional<TextLine> title;
  if (options.title) title = HeaderLine(kFlagNoOutput, *options.title, typography, diagnostics);
  Document doc = sourceForm ? ReadSource(documentBytes, SourceOptions{headerGiven}, typography, diagnostics)
                            : ReadRaw(documentBytes, RawOptions{options.encoding, headerGiven}, typography, diagnostics);
  // A document that could not be read gives no lines to work on; what was found so far is told and
  // the later steps are skipped.
  if (doc.unread) {
    Tell(documentName, diagnostics);
    return 1;
  }
  if (headerGiven) GiveHeader(doc, options, std::move(title), diagnostics);
  // Has to follow both the title and the text, when the counts are complete.
  typography.Tell(diagnostics);
  if (!doc.hasHeader)
    diagnostics.Add({0, 0, Severity::Note,
                     std::string("the document has no header line, so its reader can neither print nor save it; "
                                 "--allow printer or --allow both (and --title) give it one") +
                         (sourceForm ? ", as does a #!textshow line" : "")});
  // Tabs go before folding, as WrapLines measures columns and would otherwise fold by the width of
  // a tab byte instead of the blanks that replace it.
  if (!options.keepTabs) ExpandTabs(doc);
  // Folding comes before the check, which would refuse the wide lines. It also adds lines, line
  // ends and style codes, and these have to count against the limits.
  if (options.wrap) WrapLines(doc, diagnostics);
  CheckDocument(doc, program.block.capacity, programPath, true, diagnostics);
  // Only colours chosen by an option or the document are checked, not those the program already
  // has. An option's colours stand on no line of the file, hence the 0.
  if (options.colours) CheckContrast(*options.colours, 0, diagnostics);
  else if (doc.colours) CheckContrast(*doc.colours, doc.coloursLine, diagnostics);
  Tell(documentName, diagnostics);
  // Warnings and notes have been printed by now and do not stop the work; a single error does.
  if (diagnostics.HasErrors()) return 1;

  // Starts from the block already in the program, so that what is not replaced below carries over.
  BlockContents block = ReadBlock(program.bytes, program.block);
  // The option wins over the document's own colours, and those over the program's.
  block.colours = options.colours ? *options.colours : doc.colours ? *doc.colours : block.colours;
  block.text = TextOf(doc);
  const std::string out = WithBlock(program.bytes, program.block, block);
  // Counted in the finished bytes, since new colours can complete a marker with the bytes that
  // follow the block, which neither shows alone. The output must hold exactly one.
  if (CountMarkers(out) != 1)
    return Fail(outputName, "these colours and the bytes after the block would make a second block marker");
  // The execute bits are asked for because the output is a program to run.
  if (!WriteOutput(output, out, 0777, error))
    return Fail(output.toStandardOutput ? "standard output" : outputName, error);
  return 0;
}

// Reads the whole command line before doing any work, so options and operands may stand in any
// order. When an option is repeated, the later one holds.
int Main(int argc, char** argv) {
  IgnoreWriteSignals();
  std::vector<std::string> operands;
  PackOptions options;
  bool extract = false;
  // Set by "--": after it, even a name that begins with a dash is an operand.
  bool onlyOperands = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" is an operand, standing for standard input or output. The test for an empty
    // argument comes before arg[0] is looked at.
    if (onlyOperands || arg.empty() || arg[0] != '-' || arg == "-") {
      operands.push_back(arg);
      continue;
    }
    std::optional<std::string> attached;
    // Splits long options at the first =, so "--title=A=B" gives the option --title and the value
    // "A=B". Short options are not split: "-s=5" ends as an unknown option.
    if (const size_t eq = arg.find('='); arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      attached = arg.substr(eq + 1);
      arg.resize(eq);
    }
    // Gets an option's value: the part after =, or else the next argument, whatever it begins
    // with. It moves i on, so the loop does not read that argument again as an option. False means
    // there is none.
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
      // Help was asked for, so it goes to standard output and ends the run at once, whatever else
      // the command line holds.
      std::fputs(kUsage, stdout);
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("textshow-pack %s\n", TEXTSHOW_VERSION);
      return 0;
    } else if (arg == "--extract") {
      // Only noted here: --source may still follow, and it changes the form that Extract writes.
      extract = true;
    } else if (arg == "--source") {
      // Has two uses: the form Pack reads, or with --extract the form written.
      options.source = true;
    } else if (arg == "--raw") {
      options.source = false;
    } else if (arg == "--cp437") {
      options.encoding = Encoding::Cp437;
    } else if (arg == "--encoding") {
      const std::pair<std::string_view, Encoding> names[] = {
          {"utf-8", Encoding::Utf8}, {"cp1252", Encoding::Cp1252}, {"cp437", Encoding::Cp437}};
      // Looks v up and sets the encoding if it is known; the comma expression assigns first and
      // then gives true.
      const auto named = [&] {
        for (const auto& [name, encoding] : names)
          if (v == name) return (options.encoding = encoding), true;
        return false;
      };
      // The order of the two tests matters: value fills v, which named then reads.
      if (!value(v) || !named()) return Usage(arg + " takes utf-8, cp1252 or cp437");
    } else if (arg == "--strict") {
      options.strict = true;
    } else if (arg == "--wrap") {
      options.wrap = true;
    } else if (arg == "--title") {
      // The string has to exist before value can write into it. "--title=" gives an empty title,
      // which is not the same as no title.
      options.title.emplace();
      if (!value(*options.title)) return Usage(arg + " needs a TEXT");
    } else if (arg == "--allow") {
      // The words of the command line and the header flag each one stands for.
      const std::pair<std::string_view, char> flags[] = {
          {"none", kFlagNoOutput}, {"printer", kFlagPrinter}, {"both", kFlagFile}};
      const auto named = [&] {
        for (const auto& [name, flag] : flags)
          if (v == name) return (options.allow = flag), true;
        return false;
      };
      if (!value(v) || !named()) return Usage(arg + " takes none, printer or both");
    } else if (arg == "--keep-tabs") {
      options.keepTabs = true;
    } else if (arg == "-p" || arg == "--program") {
      if (!value(options.programName)) return Usage(arg + " needs a PROGRAM");
    } else if (arg == "-c" || arg == "--colours" || arg == "--colors") {
      // The parsed set is assigned inside the condition; text that does not parse leaves it empty
      // and ends in the usage message.
      if (!value(v) || !(options.colours = ParseColours(v)))
        return Usage(arg + " takes three hex bytes: NORMAL,HIGHLIGHT,STATUS");
    } else if (arg == "-s" || arg == "--scheme") {
      // At most two digits get as far as stoi, so it can neither throw nor overflow. "12a", "-1"
      // and "007" are refused before it.
      if (!value(v) || v.empty() || v.size() > 2 || v.find_first_not_of("0123456789") != std::string::npos ||
          std::stoi(v) > kLastColourScheme)
        return Usage(arg + " takes a colour scheme number from 0 to " + std::to_string(kLastColourScheme));
      // A scheme fills the same member as --colours, so of the two options the later one counts.
      options.colours = ColourSchemes[static_cast<size_t>(std::stoi(v))];
    } else {
      return Usage("unknown option " + arg);
    }
  }
  // Extraction writes the raw form unless --source was given; the ending of a name plays no part
  // there.
  if (extract) return Extract(operands, options.source.value_or(false));
  return Pack(operands, options);
}

}  // namespace
}  // namespace textshow::pack

// The host layer prepares the arguments and then calls Main, so the rest of the tool can take them
// as UTF-8 on Windows too. Main's result becomes the exit status.
int main(int argc, char** argv) { return textshow::pack::RunWithArguments(textshow::pack::Main, argc, argv); }
