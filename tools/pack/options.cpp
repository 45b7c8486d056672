/*
 * Turns the command line into Settings and prints the option list from the same table.
 * ParseArguments walks the arguments once: it sorts out operands, finds each option's row by name,
 * fetches a value if the row names one, and calls the row's take function, which stores the value
 * or answers with a complaint. Options are applied in the order given, so of those that set the
 * same field the later one wins, except that two different modes set through ChooseMode are
 * refused. OptionsHelp goes over the same rows and folds each text into a column.
 */
#include "pack/options.h"

#include <cctype>
#include <iterator>

#include "document/text_format.h"
#include "pack/hex.h"

namespace textshow::pack {
namespace {

// One row of the table. A complaint from take is written after the option's name and a blank, so
// it must read on from there, as in "--allow takes none, printer or both".
struct Option {
  std::string_view names;  // "-p, --program": the forms it is given in
  std::string_view value;  // the value it takes, as the help names it; empty: none
  std::string_view help;
  // Takes the value into the settings; returns what is wrong with it, or an empty string.
  std::string (*take)(Settings& s, const std::string& value);
};

// The first mode option is remembered by name; giving it again is harmless, while --check --links
// ends with "--links cannot be given with --check". Help and version set the mode directly and so
// cannot clash.
std::string ChooseMode(Settings& s, Mode mode, std::string_view option) {
  if (s.modeOption.empty() || s.mode == mode) {
    s.mode = mode;
    s.modeOption = option;
    return {};
  }
  return "cannot be given with " + s.modeOption;
}

// Reads three fields in the order normal, highlight, status. Too few commas, as in 07,0E, give no
// result. The last field runs to the end of the text, so in 07,0E,70,1F it is 70,1F that goes to
// ParseHexByte.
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

struct EncodingName {
  std::string_view name;
  Encoding encoding;
};
constexpr EncodingName kEncodingNames[] = {
    {"utf-8", Encoding::Utf8},         {"utf8", Encoding::Utf8},          {"cp1252", Encoding::Cp1252},
    {"windows-1252", Encoding::Cp1252}, {"latin1", Encoding::Cp1252},     {"latin-1", Encoding::Cp1252},
    {"iso-8859-1", Encoding::Cp1252},  {"iso8859-1", Encoding::Cp1252},  {"cp437", Encoding::Cp437},
    {"ibm437", Encoding::Cp437},
};

// The options, in the order --help tells them.
constexpr Option kOptions[] = {
    {"-p, --program", "PROGRAM",
     "the program to copy: textshow (20000 bytes of text, the default), textshow-10k (10000 bytes), the Windows "
     "programs textshow.exe and textshow-10k.exe, the DOS programs TEXTSHOW.EXE and TSHOW10K.EXE, the web pages textshow.html and "
     "textshow-10k.html (where the build makes them), or any program made by textshow-pack, whose document is replaced. A name that is not found from the current folder is "
     "looked for beside textshow-pack, in its folders dos, windows and web, and in ../share/textshow; on Windows give "
     "dos\\TEXTSHOW.EXE, as textshow.exe stands beside the tool. It must be a regular file.",
     [](Settings& s, const std::string& v) { return s.programName = v, std::string(); }},
    {"-c, --colours, --colors", "N,H,S",
     "the normal, highlight and status colours as hex bytes, for example 07,0E,70 (background in the high digit, "
     "foreground in the low one)",
     [](Settings& s, const std::string& v) {
       s.colours = ParseColours(v);
       return s.colours ? std::string() : std::string("takes three hex bytes: NORMAL,HIGHLIGHT,STATUS");
     }},
    {"-s, --scheme", "N",
     "the colours of the viewer's colour scheme N, 0 to $lastScheme. Without -c or -s, a source's #!colours, else "
     "the program's own.",
     [](Settings& s, const std::string& v) {
       // The length and digit tests come before std::stoi, which would throw on an empty or
       // non-numeric text; two digits cannot overflow it. 07 is taken as 7.
       if (v.empty() || v.size() > 2 || v.find_first_not_of("0123456789") != std::string::npos ||
           std::stoi(v) > kLastColourScheme)
         return "takes a colour scheme number from 0 to " + std::to_string(kLastColourScheme);
       s.colours = ColourSchemes[static_cast<size_t>(std::stoi(v))];
       return std::string();
     }},
    {"--source", "", "read DOCUMENT in the source form (the default for *.tsrc); with --extract, write it so",
     [](Settings& s, const std::string&) { return s.source = true, std::string(); }},
    {"--raw", "", "read DOCUMENT in the raw form (the default otherwise)",
     [](Settings& s, const std::string&) { return s.source = false, std::string(); }},
    {"--encoding", "ENC",
     "what DOCUMENT is written in, in either form: utf-8 or utf8 (the default: a file that is not is refused where "
     "it is not, with a hint); cp1252, windows-1252, latin1 or iso-8859-1 (Windows-1252, and Latin-1 read as it); "
     "cp437 or ibm437 (the bytes as they are in the raw form, a byte order mark being text; in a source, each byte "
     "its glyph)",
     [](Settings& s, const std::string& v) {
       const std::optional<Encoding> e = EncodingNamed(v);
       if (!e) return std::string("takes utf-8, cp1252 (windows-1252, latin1, iso-8859-1) or cp437 (ibm437)");
       s.encoding = *e;
       return std::string();
     }},
    {"--cp437", "", "the same as --encoding cp437",
     [](Settings& s, const std::string&) { return s.encoding = Encoding::Cp437, std::string(); }},
    {"--strict", "",
     "refuse the characters that code page 437 lacks (typography, letters and signs) instead of writing their "
     "nearest forms (see below)",
     [](Settings& s, const std::string&) { return s.strict = true, std::string(); }},
    {"--wrap", "",
     "fold lines wider than $lineColumns columns at the last blank that leaves at most $lineColumns before it (a "
     "longer word is cut); a style goes on in the folded line, and links lead to the same text as before",
     [](Settings& s, const std::string&) { return s.wrap = true, std::string(); }},
    {"--title", "TEXT",
     "write the header line with this title (UTF-8): the document's first line is then always text",
     [](Settings& s, const std::string& v) { return s.title = v, std::string(); }},
    {"--allow", "WHAT",
     "write the header line with what the reader may do: none, printer (print), or both (print or save to a file); "
     "--title alone: none. In a source they replace what its #!textshow line gives.",
     [](Settings& s, const std::string& v) {
       const char flag = v == "none" ? kFlagNoOutput : v == "printer" ? kFlagPrinter : v == "both" ? kFlagFile : 0;
       if (flag == 0) return std::string("takes none, printer or both");
       s.allow = flag;
       return std::string();
     }},
    {"--keep-tabs", "",
     "keep tab bytes, which show as $tabWidth blanks wherever they stand, instead of widening each tab to the next "
     "tab stop",
     [](Settings& s, const std::string&) { return s.keepTabs = true, std::string(); }},
    {"--check", "",
     "read DOCUMENT and tell every problem and note as packing would, writing nothing: textshow-pack --check "
     "DOCUMENT [OUTPUT] (OUTPUT only for what its name would be told)",
     [](Settings& s, const std::string&) { return ChooseMode(s, Mode::Check, "--check"); }},
    {"--links", "",
     "list each menu entry of DOCUMENT (its line, its key, the line it leads to and that line's text) and each link "
     "that leads nowhere, writing nothing",
     [](Settings& s, const std::string&) { return ChooseMode(s, Mode::Links, "--links"); }},
    {"--preview", "",
     "show DOCUMENT in this terminal as the reader's program will, from a copy of PROGRAM kept in memory: nothing "
     "is written. PROGRAM must run on this system.",
     [](Settings& s, const std::string&) { return ChooseMode(s, Mode::Preview, "--preview"); }},
    {"--extract", "",
     "textshow-pack --extract [--source] PROGRAM [FILE]: write the document of PROGRAM to FILE (or standard "
     "output): in the raw form, the stored bytes with CR as LF, which --cp437 --keep-tabs packs back as they were "
     "(unless the text holds LF bytes or lacks its final CR); or with --source in the source form, its links named "
     "by the text of the lines they lead to, which packs again into the same block byte for byte. To a terminal, "
     "the raw form is written as the text shows, in UTF-8.",
     [](Settings& s, const std::string&) { return ChooseMode(s, Mode::Extract, "--extract"); }},
    {"-h, --help", "", "this text",
     [](Settings& s, const std::string&) { return s.mode = Mode::Help, std::string(); }},
    {"--version", "", "the version",
     [](Settings& s, const std::string&) { return s.mode = Mode::Version, std::string(); }},
};

// Compares name with each whole form in names, split at the comma and blank: for "-s, --scheme" it
// tries -s, then --scheme. A shortened form such as --sch does not match.
bool Named(const Option& option, std::string_view name) {
  for (size_t at = 0; at < option.names.size();) {
    size_t end = option.names.find(", ", at);
    if (end == std::string_view::npos) end = option.names.size();
    if (option.names.substr(at, end - at) == name) return true;
    at = end + 2;
  }
  return false;
}

constexpr size_t kHelpWidth = 96;
constexpr size_t kTextColumn = 25;

// The words of text, folded into lines that begin at the text column.
std::string Fold(std::string_view text, size_t firstColumn) {
  // Pads from where the head ended: after a head of 11 characters, 14 blanks lead to column 25. A
  // head that stands on a line of its own passes 0 and gets all 25.
  std::string out(firstColumn < kTextColumn ? kTextColumn - firstColumn : 0, ' ');
  size_t column = std::max(firstColumn, kTextColumn);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    // The 1 is the blank before the word: at column 90 a word of 5 letters ends at 96 and stays,
    // one of 6 moves to the next line. At the text column no break is made, so an overlong word
    // runs past the edge instead of leaving an empty line before it.
    if (column > kTextColumn && column + 1 + word.size() > kHelpWidth) {
      out += "\n" + std::string(kTextColumn, ' ');
      column = kTextColumn;
    } else if (column > kTextColumn) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    at = end + 1;
  }
  return out + "\n";
}

}  // namespace

std::optional<Encoding> EncodingNamed(std::string_view name) {
  std::string lower;
  // Ignores case, so Latin1 finds latin1. The cast to unsigned char is needed because std::tolower
  // is undefined for negative values, which bytes from 80h on have where char is signed.
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const EncodingName& e : kEncodingNames)
    if (e.name == lower) return e.encoding;
  return {};
}

std::string ParseArguments(int argc, char** argv, Settings& s) {
  bool onlyOperands = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone - and an empty argument count as operands, and so does whatever follows --, even when
    // it begins with a dash.
    if (onlyOperands || arg.empty() || arg[0] != '-' || arg == "-") {
      s.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyOperands = true;
      continue;
    }
    std::optional<std::string> attached;
    // Only the long forms take a value after an equals sign, cut at the first one: --title=a=b
    // gives a=b, and --title= an empty title. With -s=3 the whole text is looked up as a name and
    // found unknown.
    if (const size_t eq = arg.find('='); arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      attached = arg.substr(eq + 1);
      arg.resize(eq);
    }
    const Option* option = nullptr;
    for (const Option& o : kOptions)
      if (Named(o, arg)) option = &o;
    if (option == nullptr) return "unknown option " + arg;
    std::string value;
    if (!option->value.empty()) {
      // A separate value is the next argument whatever it looks like, so --title --raw makes --raw
      // the title. The ++i keeps the loop from reading it a second time.
      if (attached) value = *attached;
      else if (i + 1 < argc) value = argv[++i];
      else return arg + " needs a " + std::string(option->value);
    } else if (attached) {
      return arg + " takes no value";
    }
    const std::string problem = option->take(s, value);
    if (!problem.empty()) return arg + " " + problem;
    // Help and version end the reading at once: later arguments are not looked at, so a mistake
    // after --help is not told, while one before it is.
    if (s.mode == Mode::Help || s.mode == Mode::Version) return {};
  }
  return {};
}

std::string OptionsHelp(std::string (*fill)(std::string_view text)) {
  std::string out;
  for (const Option& o : kOptions) {
    // A long option alone stands where the long ones of the pairs stand.
    std::string head = o.names.substr(0, 2) == "--" ? "      " : "  ";
    head += std::string(o.names);
    if (!o.value.empty()) head += " " + std::string(o.value);
    out += head;
    // Two blanks must fit between head and text: the head for --program is 23 characters long and
    // just fits, as 23 + 2 = 25, while the one for --colours has 31 and gets its own line.
    if (head.size() + 2 > kTextColumn) {
      out += "\n";
      // fill runs before the folding, so that the figures it puts in count towards the width.
      out += Fold(fill(o.help), 0);
    } else {
      out += Fold(fill(o.help), head.size());
    }
  }
  return out;
}

}  // namespace textshow::pack
