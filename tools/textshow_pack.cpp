// textshow-pack: writes a document into a copy of a textshow program, or takes it back out.
#include <unistd.h>

#include <algorithm>
#include <cctype>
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
#include "pack/links.h"
#include "pack/options.h"
#include "pack/program_file.h"
#include "pack/raw_form.h"
#include "pack/source_form.h"
#include "pack/typography.h"
#include "pack/utf8.h"
#include "pack/wrap.h"

#ifndef TEXTSHOW_VERSION
// A build that defines the macro overrides this fallback. The value has to be a string literal, as
// Main joins it between two pieces of text for --version.
#define TEXTSHOW_VERSION "unknown"
#endif

namespace textshow::pack {
namespace {

// Ends in a newline because both users put more text straight behind it: Usage its hint about
// --help, Main the whole of HelpText.
constexpr const char* kUsage =
    "Usage: textshow-pack [OPTIONS] DOCUMENT OUTPUT\n"
    "       textshow-pack --check [OPTIONS] DOCUMENT [OUTPUT]\n"
    "       textshow-pack --links|--preview [OPTIONS] DOCUMENT\n"
    "       textshow-pack --extract [--source] PROGRAM [FILE]\n";

// $name stands for a number or glyph of the format, filled in by HelpText.
constexpr std::string_view kHelp =
    "Writes DOCUMENT into a copy of a textshow program and saves it as OUTPUT, a program that\n"
    "shows the document. The program read is never changed; OUTPUT is written whole or not at\n"
    "all, and is executable. OUTPUT is a regular file or a new name: a symbolic link keeps\n"
    "leading to the new file, and a device, FIFO, socket or folder is refused and left alone.\n"
    "DOCUMENT - reads standard input, OUTPUT - writes to standard output. On Windows a DOCUMENT\n"
    "given alone (or dropped on textshow-pack.exe) is packed into textshow.exe beside it, named as\n"
    "the document with .exe.\n"
    "\n"
    "Options:\n"
    "$options"
    "\n"
    "Raw form: the text in UTF-8 (or as --encoding says), each character becoming its code page\n"
    "437 byte. CR LF and LF line ends become CR, a missing final CR is added, and a byte order\n"
    "mark is dropped. Without --title and --allow, a first line that begins with # (no printing),\n"
    "f (printing or a file) or p (printing only) is the header line, and a note says so; the rest\n"
    "of it is the title. Bytes $codes switch underline, bold and italic on and off\n"
    "(the highlight colour on the screen); byte $linkMark and digits are a menu link to that line\n"
    "number; a link to line 0 or past the last line is refused.\n"
    "\n"
    "Nearest forms, in both forms: dashes become -, curly quotes and primes straight ones, the\n"
    "ellipsis ..., special spaces (no-break, thin, en, em) blanks, € EUR, ™ TM, © (c), ® (R),\n"
    "‹ › < >, ¦ |, × x, ¾ 3/4, spacing accents ' \" , - ^ ~, and the soft hyphen and zero-width\n"
    "characters nothing. The Latin letters that code page 437 lacks lose their marks (Ã A, Č C,\n"
    "Ş S), and ø o, Ø O, Ð ð Đ đ D d, Þ Th, þ th, Ł ł L l, Œ OE, œ oe, ı i, ő ö, ű ü; superscript\n"
    "and subscript digits become digits, ¤ (curr.), ₹ Rs, ₽ RUB, ₩ W, ₪ ILS, ₴ UAH, ₺ TL, ‰ o/oo,\n"
    "№ No. One warning per kind gives the count and the first place. Characters with no such\n"
    "form (emoji, other scripts) are refused.\n"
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
    "form, of a style switched on and not off on its line. Warnings also tell of a menu entry with\n"
    "the key 0 (only 1 to 9 can be pressed); for a DOS program, of colours that a monochrome\n"
    "adapter shows alike and of an OUTPUT whose name is not a DOS name (8 characters, a dot, EXE);\n"
    "of a Windows OUTPUT without .exe; and of a Linux program that is not left executable. Every\n"
    "problem of a document is told in one run on standard error as DOCUMENT:LINE: or\n"
    "DOCUMENT:LINE:COLUMN:, $shown at most, errors first, in the order of the file. A DOCUMENT larger than $documentBytes bytes (no program\n"
    "holds more than $capacity bytes of text) and a PROGRAM larger than $programBytes bytes are\n"
    "refused, read no further.\n"
    "A PROGRAM that is an ELF file must be whole and made for this machine.\n"
    "\n"
    "\n"
    "Exit status: 0 done, 1 refused or failed (no output written), 2 wrong usage; --preview gives\n"
    "the program's own.\n";

// A textshow program is about 2 MB; a file many times that size is no program, and is not read
// to its end.
constexpr size_t kLargestProgramFile = size_t{64} << 20;

// The largest text a block holds is kLargestCapacity bytes. A document file spends at most 5
// bytes on a text byte ({x00}), 2 on a line end (CR LF), 3 on a UTF-8 character; 16 bytes of
// file for each text byte leave room for long names in links besides.
constexpr size_t kLargestDocumentFile = 16 * (kLargestCapacity + 2);

// "3/4, 6/5 and 16/17": each style's on and off code.
std::string CodePairs() {
  // to_string takes the codes as int, so the result is their decimal digits; adding the uint8_t
  // itself to a string would put in the raw byte.
  const auto pair = [](uint8_t on, uint8_t off) { return std::to_string(on) + "/" + std::to_string(off); };
  return pair(kUnderlineOn, kUnderlineOff) + ", " + pair(kBoldOn, kBoldOff) + " and " + pair(kItalicOn, kItalicOff);
}

// The text with each $name replaced by the figure it stands for.
std::string Filled(std::string_view text) {
  // No name here is the beginning of another, so the order of replacement does not matter; a new
  // $tab beside $tabStop2 would break that. $options is left out on purpose: it passes through
  // untouched for HelpText to replace.
  const std::pair<std::string_view, std::string> values[] = {
      {"$lastScheme", std::to_string(kLastColourScheme)}, {"$linkMark", std::to_string(LinkMark)},
      {"$tabWidth", std::to_string(kTabWidth)},           {"$glyph7F", std::string(Utf8Glyph(0x7F))},
      {"$maxLines", std::to_string(kMaxLines)},           {"$lineColumns", std::to_string(kLineColumns)},
      {"$titleColumns", std::to_string(kTitleColumns)},   {"$tabStop2", std::to_string(kTabWidth + 1)},
      {"$tabStop3", std::to_string(2 * kTabWidth + 1)},   {"$codes", CodePairs()},
      {"$shown", std::to_string(Diagnostics::kShown)},    {"$documentBytes", std::to_string(kLargestDocumentFile)},
      {"$capacity", std::to_string(kLargestCapacity)},     {"$programBytes", std::to_string(kLargestProgramFile)}};
  std::string filled(text);
  // The search starts again from the front after each replacement, so a name may stand in the text
  // several times. A value that held its own name would keep this loop going for ever.
  for (const auto& [name, value] : values)
    for (size_t at; (at = filled.find(name)) != std::string::npos;) filled.replace(at, name.size(), value);
  return filled;
}

std::string HelpText() {
  // The figures go in first and the option list second, with Filled handed to OptionsHelp for the
  // names in that list. The 8 is the length of "$options"; were the name gone from kHelp, find
  // would give npos and replace would throw.
  std::string text = Filled(kHelp);
  text.replace(text.find("$options"), 8, OptionsHelp(Filled));
  return text;
}

// Tells the problem and returns exit status 2, so that a caller can end with "return Usage(...)".
// Visible is applied to the reason because it may quote what was typed, but not to kUsage, whose
// line breaks must stay.
int Usage(const std::string& why) {
  Say("textshow-pack: " + Visible(why) + "\n" + kUsage + "Try 'textshow-pack --help'.\n");
  return 2;
}

// The counterpart of Usage for a refusal or failure, with status 1. It only prints and returns:
// the caller must still return the value itself or hand it on through a status argument.
int Fail(const std::string& what, const std::string& why) {
  Say("textshow-pack: " + Visible(what) + ": " + Visible(why) + "\n");
  return 1;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  // The sizes are compared first because the subtraction is unsigned: for "a" and ".exe" it would
  // wrap round to a huge position, and compare would throw.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Lower(std::string s) {
  // tolower is defined for unsigned char values and EOF only. A byte above 7Fh, as in a UTF-8 file
  // name, is negative where char is signed, hence the cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void Tell(const std::string& document, const Diagnostics& diagnostics) {
  const std::vector<Diagnostic> shown = diagnostics.Shown();
  const std::string name = Visible(document);
  std::string text;
  for (const Diagnostic& d : shown) {
    // Line 0 is no line of the file: the document as a whole, or the title given with --title.
    std::string place = name + ":" + (d.line > 0 ? std::to_string(d.line) + ":" : d.column > 0 ? " --title:" : "");
    if (d.column > 0) place += std::to_string(d.column) + ":";
    // An error carries no word before its message; warnings and notes are marked as such.
    const char* severity = d.severity == Severity::Warning ? "warning: " : d.severity == Severity::Note ? "note: " : "";
    // A message may quote the document, whose characters could be a terminal's controls.
    text += place + " " + severity + Visible(d.message) + "\n";
  }
  // Count covers the messages that Shown leaves out as well, so the difference is what was held
  // back: 30 counted and 20 shown give "10 more not shown".
  if (diagnostics.Count() > shown.size())
    text += name + ": too many " + (diagnostics.HasErrors() ? "errors" : "warnings") + "; " +
            std::to_string(diagnostics.Count() - shown.size()) + " more not shown\n";
  Say(text);
}

// A program file and the place of its text block. The location holds for exactly these bytes, so
// the two are filled together by LoadProgram and passed on together to ReadBlock and WithBlock.
struct Program {
  std::string bytes;
  BlockLocation block;
};

// On false the reason has been told already and status holds the exit status to return; on true
// status is left as it was. A caller must not use program after false, since its bytes may be
// there without a located block.
bool LoadProgram(const std::string& path, Program& program, int& status) {
  std::string error;
  // The size limit keeps a huge file from being read into memory whole. A regular file is asked
  // for here, unlike for the document, which Pack reads without naming a kind.
  switch (ReadFileAtMost(path, kLargestProgramFile, program.bytes, error, FileKind::Regular)) {
    case ReadResult::Failed:
      status = Fail(path, error);
      return false;
    case ReadResult::TooLarge:
      status = Fail(path, "it is larger than " + std::to_string(kLargestProgramFile) + " bytes: no textshow program");
      return false;
    case ReadResult::Done:
      break;
  }
  // An empty string means that the block was found; other text is the reason, and goes to the user
  // as it is.
  error = LocateBlock(program.bytes, program.block);
  if (!error.empty()) {
    status = Fail(path, error);
    return false;
  }
  return true;
}

// Follows the same contract as LoadProgram: false means that the reason is told and status is set.
// Callers use it before they read the program, so that a refused output name ends the run early.
bool ResolvesTo(const std::string& name, Output& output, int& status) {
  const std::string error = ResolveOutput(name, output);
  if (error.empty()) return true;
  status = Fail(name, error);
  return false;
}

// The text as the screen shows it, for a terminal: no byte of it can be a control sequence.
std::string AsShown(const std::string& text) {
  // Builds one output line for each stored line, the header by glyphs and the rest through
  // ShownText. The first byte alone decides whether there is a header line, so an empty text must
  // be ruled out before it is looked at.
  std::string out;
  size_t pos = 0;
  if (!text.empty() && HeaderFlags(static_cast<uint8_t>(text[0]))) {
    // The title row shows every byte as its glyph.
    size_t cr = text.find(static_cast<char>(kCR));
    // A header without a CR is the whole text. The position then becomes one past the size, and
    // the loop below does not run.
    if (cr == std::string::npos) cr = text.size();
    // A tab in the title is a fixed run of kTabWidth blanks, wherever it stands; it does not move
    // to the next tab stop as a tab in the text does.
    for (size_t i = 0; i < cr; ++i)
      out += text[i] == static_cast<char>(kTab) ? std::string(kTabWidth, ' ') : std::string(Utf8Glyph(static_cast<uint8_t>(text[i])));
    out += "\n";
    pos = cr + 1;
  }
  // A final CR opens no further line: "A\rB\r" leaves the position at 4, the size, and ends.
  // "A\rB" without the last CR gives the same two lines.
  while (pos < text.size()) {
    size_t cr = text.find(static_cast<char>(kCR), pos);
    if (cr == std::string::npos) cr = text.size();
    out += ShownText(std::string_view(text).substr(pos, cr - pos), true) + "\n";
    pos = cr + 1;
  }
  return out;
}

// Takes the text out of a program in one of three shapes: source form, raw text with LF line ends,
// or, for raw text on a terminal, the text as it shows. The output is settled before the program
// is read, and nothing is written until the block has been read.
int Extract(const Settings& settings) {
  const std::vector<std::string>& operands = settings.operands;
  if (operands.empty() || operands.size() > 2) return Usage("--extract takes PROGRAM and an optional FILE");
  // The form comes from the option alone; unlike Pack, this does not look at the file name, so a
  // FILE ending in .tsrc still gets raw text without --source.
  const bool source = settings.source.value_or(false);
  const std::string fileName = operands.size() == 2 ? operands[1] : "-";
  Output output;
  int status = 0;
  if (!ResolvesTo(fileName, output, status)) return status;
  // Without this the extracted text would take the place of the program it came from.
  if (!output.toStandardOutput && SameFile(output.path, operands[0]))
    return Fail(fileName, "this is the program being read; write to another name");
  Program program;
  if (!LoadProgram(operands[0], program, status)) return status;
  const BlockContents block = ReadBlock(program.bytes, program.block);
  std::string out;
  if (source) {
    out = WriteSource(block.text, block.colours);
  } else if (output.toStandardOutput && OutputIsTerminal()) {
    // The stored bytes could hold a terminal's control sequences.
    Say(AsShown(block.text), true);
    Say("textshow-pack: the text as it shows; name a FILE (or send standard output elsewhere) for its stored "
        "bytes\n");
    return 0;
  } else {
    // The block ends its lines with CR, and text files want LF: "A\rB\r" is written as "A\nB\n".
    // Reading the raw form turns LF into CR again.
    out = block.text;
    std::replace(out.begin(), out.end(), static_cast<char>(kCR), '\n');
  }
  // Only the source form can get here with a terminal, as the raw form has returned above.
  if (output.toStandardOutput && OutputIsTerminal()) {
    Say(out, true);
    return 0;
  }
  std::string error;
  // The mode has no execute bits, for this is text; Pack asks for 0777 because it writes a
  // program.
  if (!WriteOutput(output, out, 0666, error))
    return Fail(output.toStandardOutput ? "standard output" : fileName, error);
  return 0;
}

// The header line of --title (read into title) and --allow, in place of a source's own: what
// they do not give comes from that.
void GiveHeader(Document& doc, const Settings& options, std::optional<TextLine> title, Diagnostics& diagnostics) {
  // Kept in a variable because hasHeader is set below, while the note and the choice between
  // replacing and inserting depend on how the document came.
  const bool had = doc.hasHeader;
  // The flag is taken from --allow, else from the document's own header, else it is the one for no
  // output. So --title New on a document headed "fPrices" keeps the f and gives "fNew".
  const char flag = options.allow ? *options.allow : had ? doc.lines[0].bytes[0] : static_cast<char>(kFlagNoOutput);
  TextLine header;
  if (title) {
    // The title was read with a provisional flag in byte 0, because the document's own flag was
    // not known yet; the real one overwrites it here.
    header = std::move(*title);
    header.bytes[0] = flag;
  } else if (had) {
    header = doc.lines[0];
    header.bytes[0] = flag;
  } else {
    // With neither a title nor an old header the line is the flag alone. The columns list runs
    // beside the bytes, one entry for each, and must grow with them.
    header.bytes.assign(1, flag);
    header.columns.assign(1, 0);
  }
  if (had) {
    // This has to come before the line is replaced, as the new header would lose the place in the
    // file that the note points to. With both options given, --title is the one named.
    diagnostics.Add({doc.lines[0].fileLine, 0, Severity::Note,
                     std::string(options.title ? "--title" : "--allow") + " replaces what this line gives"});
    doc.lines[0] = std::move(header);
  } else {
    // The header must be the first line, and hasHeader must change together with the insertion:
    // WrapLines, for one, goes by it to leave that line unfolded and out of the line numbers.
    doc.lines.insert(doc.lines.begin(), std::move(header));
    doc.hasHeader = true;
  }
}

// What OUTPUT's name tells of the program kind that surprises: DOS starts a program by a short
// name only, Windows by a name ending in .exe.
std::string NameProblem(ProgramKind kind, const std::string& output) {
  // The separators are those of the program's system, not of this one, as a DOS program can be
  // packed on Linux. The colon cuts off a drive: "C:PRICES.EXE" leaves "PRICES.EXE".
  const size_t slash = output.find_last_of(kind == ProgramKind::Dos || kind == ProgramKind::Windows ? "/\\:" : "/");
  const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
  if (kind == ProgramKind::Windows && !EndsWith(Lower(name), ".exe"))
    return "Windows starts a program by a name that ends in .exe; name it " + Visible(name) + ".exe";
  if (kind != ProgramKind::Dos) return {};
  // The first dot parts the name, so "A.B.EXE" has the ending "b.exe" and is warned about. Without
  // a dot the whole name is the stem and the ending is empty, which brings the warning too.
  const size_t dot = name.find('.');
  const std::string stem = name.substr(0, dot), ending = dot == std::string::npos ? "" : Lower(name.substr(dot + 1));
  constexpr std::string_view kDosMarks = "!#$%&'()-@^_`{}~";
  // Starts false for an empty stem, so that a name such as ".exe" is warned about although the
  // loop finds no bad character in it.
  bool letters = !stem.empty();
  for (char c : stem) letters = letters && (std::isalnum(static_cast<unsigned char>(c)) || kDosMarks.find(c) != kDosMarks.npos);
  if (!letters || stem.size() > 8 || (ending != "exe" && ending != "com"))
    return "DOS starts a program by a name of at most 8 letters, digits or marks and .EXE (as PRICES.EXE): it "
           "cannot start this one by its name";
  return {};
}

// Serves packing, --check, --links and --preview, which share everything up to the checks and part
// afterwards. Names are settled first, then the document and program are read, the document is
// reshaped and checked, and its messages are told together. The new program is built only from a
// document without errors.
int Pack(const Settings& options) {
  const std::vector<std::string>& operands = options.operands;
  const Mode mode = options.mode;
  std::string outputName;
  if (mode == Mode::Pack) {
    // A lone document may get its output name from DefaultOutput; standard input has no name to
    // make one from. An empty name from either way ends as wrong usage.
    if (operands.size() == 1 && operands[0] != "-") outputName = DefaultOutput(operands[0]);
    else if (operands.size() == 2) outputName = operands[1];
    if (outputName.empty()) return Usage("give DOCUMENT and OUTPUT");
  } else if (mode == Mode::Check && operands.size() == 2) {
    // In a check the name serves only for the warning about names further down; it is neither
    // resolved nor written to.
    outputName = operands[1];
  } else if (operands.size() != 1) {
    return Usage(options.modeOption + " takes DOCUMENT" + (mode == Mode::Check ? " and an optional OUTPUT" : ""));
  }
  const std::string& documentPath = operands[0];
  const std::string programPath = FindProgram(options.programName);
  const bool fromInput = documentPath == "-";
  const std::string documentName = fromInput ? "<stdin>" : documentPath;

  Output output;
  int status = 0;
  // The other modes write no file, so they skip these refusals. They come before any reading,
  // which also means that standard input is not consumed for an output that cannot be used.
  if (mode == Mode::Pack) {
    if (!ResolvesTo(outputName, output, status)) return status;
    if (!output.toStandardOutput && SameFile(output.path, programPath))
      return Fail(outputName, "this is the program being read; write to another name");
    if (!output.toStandardOutput && !fromInput && SameFile(output.path, documentPath))
      return Fail(outputName, "this is the document; write to another name");
  }

  std::string documentBytes, error;
  const ReadResult read = fromInput ? ReadAtMost(STDIN_FILENO, kLargestDocumentFile, documentBytes, error)
                                    : ReadFileAtMost(documentPath, kLargestDocumentFile, documentBytes, error);
  if (read == ReadResult::Failed) return Fail(documentName, error);
  if (read == ReadResult::TooLarge)
    return Fail(documentName, "it is larger than " + std::to_string(kLargestDocumentFile) +
                                  " bytes, far more than any textshow program holds (" +
                                  std::to_string(kLargestCapacity) + " bytes of text at most)");
  Program program;
  if (!LoadProgram(programPath, program, status)) return status;
  const ProgramKind kind = KindOfProgram(program.bytes);
  // Asked before the document is parsed, since no change to the document could make the preview
  // run.
  if (mode == Mode::Preview && !RunsHere(program.bytes))
    return Fail(programPath, std::string("--preview runs the program here, and this is ") + ProgramKindName(kind) +
                                 " that does not run on this system; give --program a program of this system");

  // An explicit choice wins; otherwise the ending .tsrc, in small letters, selects the source
  // form. Standard input is taken as raw unless told otherwise.
  const bool sourceForm = options.source.value_or(!fromInput && EndsWith(documentPath, ".tsrc"));
  const bool headerGiven = options.title || options.allow;
  Diagnostics diagnostics;
  if (sourceForm && (options.encoding == Encoding::Cp1252 || options.encoding == Encoding::Cp437)) {
    // The source reader gets UTF-8, so these encodings are converted first. Errors here end the
    // run before parsing, which would work on text that was not fully converted.
    documentBytes = SourceAsUtf8(documentBytes, options.encoding, diagnostics);
    if (diagnostics.HasErrors()) {
      Tell(documentName, diagnostics);
      return 1;
    }
  }
  Typography typography(options.strict);
  // The title stands before the text: its characters are told first.
  std::optional<TextLine> title;
  // The flag given here is a placeholder that GiveHeader overwrites. The same typography object
  // reads title and text, so replacements in both are counted together.
  if (options.title) title = HeaderLine(kFlagNoOutput, *options.title, typography, diagnostics);
  Document doc = sourceForm ? ReadSource(documentBytes, SourceOptions{headerGiven}, typography, diagnostics)
                            : ReadRaw(documentBytes, RawOptions{options.encoding, headerGiven}, typography, diagnostics);
  // An unread document has no lines worth checking; what was found so far is told and the later
  // steps, which rely on its lines, are skipped.
  if (doc.unread) {
    Tell(documentName, diagnostics);
    return 1;
  }
  if (headerGiven) GiveHeader(doc, options, std::move(title), diagnostics);
  // Adds the gathered replacement warnings, so it must follow the reading of both the title and
  // the text.
  typography.Tell(diagnostics);
  if (!doc.hasHeader)
    diagnostics.Add({0, 0, Severity::Note,
                     std::string("the document has no header line, so its reader can neither print nor save it; "
                                 "--allow printer or --allow both (and --title) give it one") +
                         (sourceForm ? ", as does a #!textshow line" : "")});
  // Tabs go before folding because their width depends on the column they stand at, and both come
  // before CheckDocument: it then judges the folded lines, so a wide line passes with --wrap,
  // while the added lines count towards the limit.
  if (!options.keepTabs) ExpandTabs(doc);
  if (options.wrap) WrapLines(doc, diagnostics);
  CheckDocument(doc, program.block.capacity, Visible(programPath), true, diagnostics);
  CheckMenuKeys(doc, diagnostics);
  BlockContents block = ReadBlock(program.bytes, program.block);
  // Says where the colours were chosen: 0 for the option, the file's line for the document, -1
  // when the program's own colours stay. The contrast check is skipped for -1, as nobody chose
  // those in this run.
  const int coloursLine = options.colours ? 0 : doc.colours ? doc.coloursLine : -1;
  block.colours = options.colours ? *options.colours : doc.colours ? *doc.colours : block.colours;
  if (coloursLine >= 0) CheckContrast(block.colours, coloursLine, diagnostics);
  // Only the DOS program meets a monochrome adapter; the terminals have their own rule for no colour.
  if (kind == ProgramKind::Dos) CheckMonochrome(block.colours, std::max(coloursLine, 0), diagnostics);
  // Told once, after the last check has added its messages and before any result, so that one run
  // shows the problems of all the steps.
  Tell(documentName, diagnostics);
  std::string nameProblem = outputName.empty() || outputName == "-" ? "" : NameProblem(kind, outputName);
  if (!nameProblem.empty()) Say(Visible(outputName) + ": warning: " + nameProblem + "\n");
  // The list is given even when the document has errors; the next line then still makes the exit
  // status 1.
  if (mode == Mode::Links) Say(LinkList(doc, Visible(documentName)), true);
  if (diagnostics.HasErrors()) return 1;
  if (mode == Mode::Check || mode == Mode::Links) return 0;

  block.text = TextOf(doc);
  const std::string out = WithBlock(program.bytes, program.block, block);
  // A program is read back by finding its block marker, so the result must hold exactly one. The
  // bytes just put in could form another by chance, which is why the finished program is counted
  // and not the old one.
  if (CountMarkers(out) != 1)
    return Fail(outputName, "these colours and the bytes after the block would make a second block marker");
  if (mode == Mode::Preview) {
    // A negative value means that the program could not be run and error says why; otherwise the
    // value is the program's own exit status and is passed on.
    const int code = RunProgram(out, error);
    return code >= 0 ? code : Fail(programPath, error);
  }
  if (!WriteOutput(output, out, 0777, error))
    return Fail(output.toStandardOutput ? "standard output" : outputName, error);
  // The file is already written at this point, so a file that cannot be executed brings a warning
  // and the status stays 0.
  if (kind == ProgramKind::Linux && !output.toStandardOutput)
    if (const std::string why = NotExecutable(output.path, Visible(outputName)); !why.empty())
      Say(Visible(outputName) + ": warning: " + why + "\n");
  return 0;
}

// Parses the arguments and hands over to the mode's function, whose result is the exit status. A
// parsing problem comes back as text, empty when there is none, and is told before the settings
// are used.
int Main(int argc, char** argv) {
  IgnoreWriteSignals();
  Settings settings;
  const std::string problem = ParseArguments(argc, argv, settings);
  if (!problem.empty()) return Usage(problem);
  switch (settings.mode) {
    case Mode::Help:
      Say(kUsage + HelpText(), true);
      return 0;
    case Mode::Version:
      Say(std::string("textshow-pack ") + TEXTSHOW_VERSION + "\n", true);
      return 0;
    case Mode::Extract:
      return Extract(settings);
    // Pack, check, links and preview all land here, and Pack tells them apart by settings.mode. A
    // new mode without a case of its own would be treated as packing.
    default:
      return Pack(settings);
  }
}

}  // namespace
}  // namespace textshow::pack

// Main is handed over, not called, so that RunWithArguments stands between the arguments the
// system gives and those that Main parses.
int main(int argc, char** argv) { return textshow::pack::RunWithArguments(textshow::pack::Main, argc, argv); }
