// A document on its way into a block: its lines as the block will hold them, each with the
// place in the document file that it came from, so that every complaint can name that place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/colour_schemes.h"

namespace textshow::pack {

struct TextLine {
  int fileLine = 0;
  std::string bytes;         // without the CR that ends it
  std::vector<int> columns;  // the file column of each byte, in characters
  std::vector<size_t> tabs;  // the bytes that are tabs typed as such, in order: ExpandTabs widens them
  bool tabsWidened = false;
};

struct Document {
  bool hasHeader = false;
  std::vector<TextLine> lines;  // the header line first when there is one
  std::optional<ColourSet> colours;
  int coloursLine = 0;  // the file line that gave the colours
  bool finalCr = true;  // false: the last line goes without its CR, as in a block that lacks it
  bool unread = false;  // the file could not be read at all, and nothing more is to be said of it
};

enum class Severity : uint8_t { Error, Warning, Note };

struct Diagnostic {
  int line = 0;
  int column = 0;  // 0: the message names the line only
  Severity severity = Severity::Error;
  std::string message;
};

// What is said about one document. A file that is errors from end to end must cost no more
// than a few, so only the first kShown are kept: errors before anything else, then in the
// order of the file.
class Diagnostics {
 public:
  static constexpr size_t kShown = 20;

  void Add(Diagnostic diagnostic);
  bool HasErrors() const { return errors_ > 0; }
  size_t Count() const { return count_; }
  // The kept ones in the order of the file.
  std::vector<Diagnostic> Shown() const;

 private:
  struct Kept {
    Diagnostic diagnostic;
    size_t order = 0;
  };
  std::vector<Kept> kept_;
  size_t count_ = 0;
  size_t errors_ = 0;
};

// The block's text: every line followed by its CR (but the last, without finalCr).
std::string TextOf(const Document& doc);

// The columns a document line takes on the screen. Sets firstOver to the index of the byte that
// first reaches past the last column (or -1).
int LineWidth(std::string_view line, int& firstOver);

// Turns each typed tab into blanks up to the next tab stop (a multiple of the tab width, plus
// one), counting the columns as the screen shows them: the title row from its first column, a
// document line without its codes and links. An editor lines up tabbed columns so; the screen
// shows a tab byte as a fixed run of blanks wherever it stands.
void ExpandTabs(Document& doc);

// The rules of a block that every document must keep, whichever form it came in: its size,
// the number of lines, their width, the marker, and the warnings about the title and links.
// withColumns says whether width errors name the column.
void CheckDocument(const Document& doc, size_t capacity, const std::string& programName, bool withColumns,
                   Diagnostics& diagnostics);

// What both forms say about a character typed as a code page 437 glyph.
std::string NotInCodePage(char32_t c);
// A glyph whose byte ends a line (what says how), which no line can hold.
std::string LineEndGlyph(uint8_t b, std::string_view what);
// A byte whose glyph the screen does not show in a document line (an attribute code, the link
// mark, the tab), given as that glyph; empty for any other byte. actsAs says what it does.
std::string HiddenGlyph(uint8_t b, std::string_view actsAs);

}  // namespace textshow::pack
