/*
 * Replaces characters of everyday typography by short ASCII forms and reports what was replaced.
 * Nearest looks a character up in a sorted table; in strict mode it adds an error on the spot,
 * otherwise it only counts the character under its kind. Tell then gives one warning for each kind
 * that occurred, so a text full of curly quotes does not bring a warning for each. It has to be
 * called after the last Nearest, or later characters are missing from the counts.
 */
#include "pack/typography.h"

#include <algorithm>
#include <array>

#include "pack/utf8.h"

namespace textshow::pack {
namespace {

// The values index both kKindNames and the tallies, so a new kind goes before kKindCount and needs
// its name at the same place in the table.
enum Kind : uint8_t {
  kDash,
  kCurlyQuote,
  kAngleQuote,
  kPrime,
  kEllipsis,
  kDotLeader,
  kSpace,
  kInvisible,
  kEuro,
  kTradeMark,
  kCopyright,
  kRegistered,
  kBrokenBar,
  kAccent,
  kTimes,
  kThreeQuarters,
  kFractionSlash,
  kKindCount
};

// The parts of Tell's sentence: the kind for a count of one, for more, and what it turns into.
struct KindName {
  const char* one;
  const char* many;
  const char* becomes;
};

// In the order of Kind. The size is fixed by kKindCount, so a forgotten entry would not stop the
// build but leave null pointers at the end.
constexpr KindName kKindNames[kKindCount] = {
    {"dash", "dashes", "\"-\""},
    {"curly quote", "curly quotes", "straight quotes (' and \")"},
    {"single angle quote", "single angle quotes", "\"<\" and \">\""},
    {"prime", "primes", "straight quotes (' and \")"},
    {"ellipsis", "ellipses", "\"...\""},
    {"dot leader", "dot leaders", "dots"},
    {"special space (no-break, thin, en, em, ...)", "special spaces (no-break, thin, en, em, ...)",
     "the blank \" \""},
    {"invisible character (soft hyphen, zero-width space, word joiner)",
     "invisible characters (soft hyphen, zero-width space, word joiner)", "nothing"},
    {"euro sign", "euro signs", "\"EUR\""},
    {"trade mark sign", "trade mark signs", "\"TM\""},
    {"copyright sign", "copyright signs", "\"(c)\""},
    {"registered sign", "registered signs", "\"(R)\""},
    {"broken bar", "broken bars", "\"|\""},
    {"spacing accent", "spacing accents", "the ASCII marks ' \" , - ^ ~"},
    {"multiplication sign", "multiplication signs", "\"x\""},
    {"three quarters sign", "three quarters signs", "\"3/4\""},
    {"fraction slash", "fraction slashes", "\"/\""},
};

struct Form {
  // In the forms table below, an empty form drops the character, and a form may be longer than one
  // character.
  char32_t codePoint;
  const char* form;
  Kind kind;
};

// Sorted by code point.
constexpr Form kForms[] = {
    {U'\u00A0', " ", kSpace},          // no-break space
    {U'\u00A6', "|", kBrokenBar},      //
    {U'\u00A8', "\"", kAccent},        // diaeresis
    {U'\u00A9', "(c)", kCopyright},    //
    {U'\u00AD', "", kInvisible},       // soft hyphen
    {U'\u00AE', "(R)", kRegistered},   //
    {U'\u00AF', "-", kAccent},         // macron
    {U'\u00B4', "'", kAccent},         // acute accent
    {U'\u00B8', ",", kAccent},         // cedilla
    {U'\u00BE', "3/4", kThreeQuarters},
    {U'\u00D7', "x", kTimes},
    {U'\u02C6', "^", kAccent},         // modifier circumflex
    {U'\u02DC', "~", kAccent},         // small tilde
    {U'\u2000', " ", kSpace},          // en quad
    {U'\u2001', " ", kSpace},          // em quad
    {U'\u2002', " ", kSpace},          // en space
    {U'\u2003', " ", kSpace},          // em space
    {U'\u2004', " ", kSpace},          // three-per-em space
    {U'\u2005', " ", kSpace},          // four-per-em space
    {U'\u2006', " ", kSpace},          // six-per-em space
    {U'\u2007', " ", kSpace},          // figure space
    {U'\u2008', " ", kSpace},          // punctuation space
    {U'\u2009', " ", kSpace},          // thin space
    {U'\u200A', " ", kSpace},          // hair space
    {U'\u200B', "", kInvisible},       // zero-width space
    {U'\u2010', "-", kDash},           // hyphen
    {U'\u2011', "-", kDash},           // non-breaking hyphen
    {U'\u2012', "-", kDash},           // figure dash
    {U'\u2013', "-", kDash},           // en dash
    {U'\u2014', "-", kDash},           // em dash
    {U'\u2015', "-", kDash},           // horizontal bar
    {U'\u2018', "'", kCurlyQuote},     // left single quote
    {U'\u2019', "'", kCurlyQuote},     // right single quote, the apostrophe
    {U'\u201A', "'", kCurlyQuote},     // single low quote
    {U'\u201B', "'", kCurlyQuote},     // single high reversed quote
    {U'\u201C', "\"", kCurlyQuote},    // left double quote
    {U'\u201D', "\"", kCurlyQuote},    // right double quote
    {U'\u201E', "\"", kCurlyQuote},    // double low quote
    {U'\u201F', "\"", kCurlyQuote},    // double high reversed quote
    {U'\u2024', ".", kDotLeader},      // one dot leader
    {U'\u2025', "..", kDotLeader},     // two dot leader
    {U'\u2026', "...", kEllipsis},     //
    {U'\u202F', " ", kSpace},          // narrow no-break space
    {U'\u2032', "'", kPrime},          //
    {U'\u2033', "\"", kPrime},         // double prime
    {U'\u2039', "<", kAngleQuote},     //
    {U'\u203A', ">", kAngleQuote},     //
    {U'\u2044', "/", kFractionSlash},  //
    {U'\u205F', " ", kSpace},          // medium mathematical space
    {U'\u2060', "", kInvisible},       // word joiner
    {U'\u20AC', "EUR", kEuro},         //
    {U'\u2122', "TM", kTradeMark},     //
    {U'\u2212', "-", kDash},           // minus sign
    {U'\uFEFF', "", kInvisible},       // zero-width no-break space, a byte order mark inside the text
};

// Asks for strictly rising code points, so a duplicate fails as well as a wrong order. The binary
// search in Nearest relies on this: a misplaced entry could be missed without any sign.
constexpr bool Sorted() {
  for (size_t i = 1; i < std::size(kForms); ++i)
    if (kForms[i - 1].codePoint >= kForms[i].codePoint) return false;
  return true;
}
static_assert(Sorted());

// Gives the code point's name and the character itself, since many of these look alike or cannot
// be seen.
std::string Shown(char32_t c) {
  std::string s;
  AppendUtf8(s, c);
  return CodePointName(c) + " \"" + s + "\"";
}

}  // namespace

// The class has its own constant for the number of kinds; a kind added here without changing that
// one stops the build.
static_assert(Typography::kKinds == kKindCount);

// Returns true when the table has the character, with form set, even if that form is empty; on
// false, form is left untouched and the caller goes on to the code page.
bool Typography::Nearest(char32_t c, int line, int column, std::string_view& form, Diagnostics& out) {
  const auto it = std::lower_bound(std::begin(kForms), std::end(kForms), c,
                                   [](const Form& f, char32_t value) { return f.codePoint < value; });
  // lower_bound gives the first entry not below c, which may be a later character: for U+00A7 it
  // stops at U+00A8.
  if (it == std::end(kForms) || it->codePoint != c) return false;
  form = it->form;
  if (strict_) {
    // A form that holds a double quote is shown in single quotes, so a left double quote is told
    // as '"' and not as three double quotes.
    const char quote = form.find('"') == std::string_view::npos ? '"' : '\'';
    const std::string becomes = form.empty() ? "nothing" : quote + std::string(form) + quote;
    out.Add({line, column, Severity::Error,
             Shown(c) + " would become " + becomes + ", the nearest that code page 437 has; --strict refuses it"});
    // Still true after the error, so the caller uses the form and does not add a second error for
    // the same character.
    return true;
  }
  Tally& t = tallies_[it->kind];
  // The count is tested before it is raised, so just the first character of a kind leaves its
  // place.
  if (t.count++ == 0) {
    t.line = line;
    t.column = column;
    t.first = c;
  }
  return true;
}

void Typography::Tell(Diagnostics& out) const {
  // Goes by kind, not by place in the text, so the warnings need not come in line order. The
  // tallies are not cleared: a second call would tell them again.
  for (size_t k = 0; k < kKindCount; ++k) {
    const Tally& t = tallies_[k];
    // Strict mode returns before counting, so what it refused is not told a second time here.
    if (t.count == 0) continue;
    const KindName& name = kKindNames[k];
    const bool one = t.count == 1;
    out.Add({t.line, t.column, Severity::Warning,
             std::to_string(t.count) + " " + (one ? name.one : name.many) + ", " + (one ? "here" : "the first here") +
                 " (" + Shown(t.first) + "), " + (one ? "becomes " : "become ") + name.becomes +
                 ", the nearest that code page 437 has (--strict refuses " + (one ? "it" : "them") + ")"});
  }
}

}  // namespace textshow::pack
