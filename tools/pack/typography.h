// The characters that code page 437 lacks but a reader knows a stand-in for: those of everyday
// typing (dashes, curly quotes, the ellipsis, special spaces, the euro sign, ...), the Latin
// letters of other languages (ø, Ã, Þ, Œ, Ł) and a few signs (¹, ³, ¤, ₹, ‰), and the nearest
// form it has for each. Both forms
// of a document use them; each kind is told once, with its count and the first place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pack/document.h"

namespace textshow::pack {

// What the characters of code page 437's glyphs become is not this: ByteForCodePoint gives those.
// Where both know a character (the no-break space, FFh in the code page), the nearest form wins,
// as readers search for and print a blank.
class Typography {
 public:
  explicit Typography(bool strict) : strict_(strict) {}

  // Whether c is a character of everyday typing with a nearest form. If so, sets form to the
  // bytes it becomes and counts it (or, under --strict, tells the refusal) at the place given.
  bool Nearest(char32_t c, int line, int column, std::string_view& form, Diagnostics& out);

  // One warning for each kind met: how many, what they become, the first place.
  void Tell(Diagnostics& out) const;

  static constexpr size_t kKinds = 22;

 private:
  struct Tally {
    size_t count = 0;
    int line = 0, column = 0;
    char32_t first = 0;
  };
  bool strict_;
  Tally tallies_[kKinds];
};

}  // namespace textshow::pack
