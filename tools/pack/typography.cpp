#include "pack/typography.h"

#include <algorithm>
#include <array>

#include "document/cp437.h"
#include "pack/utf8.h"

namespace textshow::pack {
namespace {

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
  kLetter,
  kFigure,
  kCurrency,
  kPerMille,
  kNumero,
  kKindCount
};

// The parts of Tell's sentence: the kind for a count of one, for more, and what it turns into.
struct KindName {
  const char* one;
  const char* many;
  const char* becomes;
};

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
    {"letter that code page 437 lacks", "letters that code page 437 lacks",
     "plain letters (ø o, Ã A, Þ Th, Œ OE, ő ö)"},
    {"superscript or subscript digit", "superscript or subscript digits", "the digit"},
    {"currency sign", "currency signs", "letters (¤ (curr.), ₹ Rs, ₽ RUB, ₩ W)"},
    {"per mille sign", "per mille signs", "\"o/oo\""},
    {"numero sign", "numero signs", "\"No.\""},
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
    {U'\u00A4', "(curr.)", kCurrency},  // the currency sign
    {U'\u00A6', "|", kBrokenBar},      //
    {U'\u00A8', "\"", kAccent},        // diaeresis
    {U'\u00A9', "(c)", kCopyright},    //
    {U'\u00AD', "", kInvisible},       // soft hyphen
    {U'\u00AE', "(R)", kRegistered},   //
    {U'\u00AF', "-", kAccent},         // macron
    {U'\u00B3', "3", kFigure},        // superscript three
    {U'\u00B4', "'", kAccent},         // acute accent
    {U'\u00B8', ",", kAccent},         // cedilla
    {U'\u00B9', "1", kFigure},        // superscript one
    {U'\u00BE', "3/4", kThreeQuarters},
{U'\u00C0', "A", kLetter},  // À
    {U'\u00C1', "A", kLetter},  // Á
    {U'\u00C2', "A", kLetter},  // Â
    {U'\u00C3', "A", kLetter},  // Ã
    {U'\u00C8', "E", kLetter},  // È
    {U'\u00CA', "E", kLetter},  // Ê
    {U'\u00CB', "E", kLetter},  // Ë
    {U'\u00CC', "I", kLetter},  // Ì
    {U'\u00CD', "I", kLetter},  // Í
    {U'\u00CE', "I", kLetter},  // Î
    {U'\u00CF', "I", kLetter},  // Ï
    {U'\u00D0', "D", kLetter},  // Ð
    {U'\u00D2', "O", kLetter},  // Ò
    {U'\u00D3', "O", kLetter},  // Ó
    {U'\u00D4', "O", kLetter},  // Ô
    {U'\u00D5', "O", kLetter},  // Õ
    {U'\u00D7', "x", kTimes},
    {U'\u00D8', "O", kLetter},  // Ø
    {U'\u00D9', "U", kLetter},  // Ù
    {U'\u00DA', "U", kLetter},  // Ú
    {U'\u00DB', "U", kLetter},  // Û
    {U'\u00DD', "Y", kLetter},  // Ý
    {U'\u00DE', "Th", kLetter},  // Þ
    {U'\u00E3', "a", kLetter},  // ã
    {U'\u00F0', "d", kLetter},  // ð
    {U'\u00F5', "o", kLetter},  // õ
    {U'\u00F8', "o", kLetter},  // ø
    {U'\u00FD', "y", kLetter},  // ý
    {U'\u00FE', "th", kLetter},  // þ
    {U'\u0100', "A", kLetter},  // Ā
    {U'\u0101', "a", kLetter},  // ā
    {U'\u0102', "A", kLetter},  // Ă
    {U'\u0103', "a", kLetter},  // ă
    {U'\u0104', "A", kLetter},  // Ą
    {U'\u0105', "a", kLetter},  // ą
    {U'\u0106', "C", kLetter},  // Ć
    {U'\u0107', "c", kLetter},  // ć
    {U'\u0108', "C", kLetter},  // Ĉ
    {U'\u0109', "c", kLetter},  // ĉ
    {U'\u010A', "C", kLetter},  // Ċ
    {U'\u010B', "c", kLetter},  // ċ
    {U'\u010C', "C", kLetter},  // Č
    {U'\u010D', "c", kLetter},  // č
    {U'\u010E', "D", kLetter},  // Ď
    {U'\u010F', "d", kLetter},  // ď
    {U'\u0110', "D", kLetter},  // Đ
    {U'\u0111', "d", kLetter},  // đ
    {U'\u0112', "E", kLetter},  // Ē
    {U'\u0113', "e", kLetter},  // ē
    {U'\u0114', "E", kLetter},  // Ĕ
    {U'\u0115', "e", kLetter},  // ĕ
    {U'\u0116', "E", kLetter},  // Ė
    {U'\u0117', "e", kLetter},  // ė
    {U'\u0118', "E", kLetter},  // Ę
    {U'\u0119', "e", kLetter},  // ę
    {U'\u011A', "E", kLetter},  // Ě
    {U'\u011B', "e", kLetter},  // ě
    {U'\u011C', "G", kLetter},  // Ĝ
    {U'\u011D', "g", kLetter},  // ĝ
    {U'\u011E', "G", kLetter},  // Ğ
    {U'\u011F', "g", kLetter},  // ğ
    {U'\u0120', "G", kLetter},  // Ġ
    {U'\u0121', "g", kLetter},  // ġ
    {U'\u0122', "G", kLetter},  // Ģ
    {U'\u0123', "g", kLetter},  // ģ
    {U'\u0124', "H", kLetter},  // Ĥ
    {U'\u0125', "h", kLetter},  // ĥ
    {U'\u0126', "H", kLetter},  // Ħ
    {U'\u0127', "h", kLetter},  // ħ
    {U'\u0128', "I", kLetter},  // Ĩ
    {U'\u0129', "i", kLetter},  // ĩ
    {U'\u012A', "I", kLetter},  // Ī
    {U'\u012B', "i", kLetter},  // ī
    {U'\u012C', "I", kLetter},  // Ĭ
    {U'\u012D', "i", kLetter},  // ĭ
    {U'\u012E', "I", kLetter},  // Į
    {U'\u012F', "i", kLetter},  // į
    {U'\u0130', "I", kLetter},  // İ
    {U'\u0131', "i", kLetter},  // ı
    {U'\u0132', "IJ", kLetter},  // Ĳ
    {U'\u0133', "ij", kLetter},  // ĳ
    {U'\u0134', "J", kLetter},  // Ĵ
    {U'\u0135', "j", kLetter},  // ĵ
    {U'\u0136', "K", kLetter},  // Ķ
    {U'\u0137', "k", kLetter},  // ķ
    {U'\u0138', "k", kLetter},  // ĸ
    {U'\u0139', "L", kLetter},  // Ĺ
    {U'\u013A', "l", kLetter},  // ĺ
    {U'\u013B', "L", kLetter},  // Ļ
    {U'\u013C', "l", kLetter},  // ļ
    {U'\u013D', "L", kLetter},  // Ľ
    {U'\u013E', "l", kLetter},  // ľ
    {U'\u013F', "L", kLetter},  // Ŀ
    {U'\u0140', "l", kLetter},  // ŀ
    {U'\u0141', "L", kLetter},  // Ł
    {U'\u0142', "l", kLetter},  // ł
    {U'\u0143', "N", kLetter},  // Ń
    {U'\u0144', "n", kLetter},  // ń
    {U'\u0145', "N", kLetter},  // Ņ
    {U'\u0146', "n", kLetter},  // ņ
    {U'\u0147', "N", kLetter},  // Ň
    {U'\u0148', "n", kLetter},  // ň
    {U'\u0149', "'n", kLetter},  // ŉ
    {U'\u014A', "N", kLetter},  // Ŋ
    {U'\u014B', "n", kLetter},  // ŋ
    {U'\u014C', "O", kLetter},  // Ō
    {U'\u014D', "o", kLetter},  // ō
    {U'\u014E', "O", kLetter},  // Ŏ
    {U'\u014F', "o", kLetter},  // ŏ
    {U'\u0150', "\x99", kLetter},  // Ő
    {U'\u0151', "\x94", kLetter},  // ő
    {U'\u0152', "OE", kLetter},  // Œ
    {U'\u0153', "oe", kLetter},  // œ
    {U'\u0154', "R", kLetter},  // Ŕ
    {U'\u0155', "r", kLetter},  // ŕ
    {U'\u0156', "R", kLetter},  // Ŗ
    {U'\u0157', "r", kLetter},  // ŗ
    {U'\u0158', "R", kLetter},  // Ř
    {U'\u0159', "r", kLetter},  // ř
    {U'\u015A', "S", kLetter},  // Ś
    {U'\u015B', "s", kLetter},  // ś
    {U'\u015C', "S", kLetter},  // Ŝ
    {U'\u015D', "s", kLetter},  // ŝ
    {U'\u015E', "S", kLetter},  // Ş
    {U'\u015F', "s", kLetter},  // ş
    {U'\u0160', "S", kLetter},  // Š
    {U'\u0161', "s", kLetter},  // š
    {U'\u0162', "T", kLetter},  // Ţ
    {U'\u0163', "t", kLetter},  // ţ
    {U'\u0164', "T", kLetter},  // Ť
    {U'\u0165', "t", kLetter},  // ť
    {U'\u0166', "T", kLetter},  // Ŧ
    {U'\u0167', "t", kLetter},  // ŧ
    {U'\u0168', "U", kLetter},  // Ũ
    {U'\u0169', "u", kLetter},  // ũ
    {U'\u016A', "U", kLetter},  // Ū
    {U'\u016B', "u", kLetter},  // ū
    {U'\u016C', "U", kLetter},  // Ŭ
    {U'\u016D', "u", kLetter},  // ŭ
    {U'\u016E', "U", kLetter},  // Ů
    {U'\u016F', "u", kLetter},  // ů
    {U'\u0170', "\x9A", kLetter},  // Ű
    {U'\u0171', "\x81", kLetter},  // ű
    {U'\u0172', "U", kLetter},  // Ų
    {U'\u0173', "u", kLetter},  // ų
    {U'\u0174', "W", kLetter},  // Ŵ
    {U'\u0175', "w", kLetter},  // ŵ
    {U'\u0176', "Y", kLetter},  // Ŷ
    {U'\u0177', "y", kLetter},  // ŷ
    {U'\u0178', "Y", kLetter},  // Ÿ
    {U'\u0179', "Z", kLetter},  // Ź
    {U'\u017A', "z", kLetter},  // ź
    {U'\u017B', "Z", kLetter},  // Ż
    {U'\u017C', "z", kLetter},  // ż
    {U'\u017D', "Z", kLetter},  // Ž
    {U'\u017E', "z", kLetter},  // ž
    {U'\u017F', "s", kLetter},  // ſ
    {U'\u0218', "S", kLetter},  // Ș
    {U'\u0219', "s", kLetter},  // ș
    {U'\u021A', "T", kLetter},  // Ț
    {U'\u021B', "t", kLetter},  // ț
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
    {U'\u2030', "o/oo", kPerMille},   // per mille
    {U'\u2032', "'", kPrime},          //
    {U'\u2033', "\"", kPrime},         // double prime
    {U'\u2039', "<", kAngleQuote},     //
    {U'\u203A', ">", kAngleQuote},     //
    {U'\u2044', "/", kFractionSlash},  //
    {U'\u205F', " ", kSpace},          // medium mathematical space
    {U'\u2060', "", kInvisible},       // word joiner
    {U'\u2070', "0", kFigure},        // superscript zero
    {U'\u2074', "4", kFigure},
    {U'\u2075', "5", kFigure},
    {U'\u2076', "6", kFigure},
    {U'\u2077', "7", kFigure},
    {U'\u2078', "8", kFigure},
    {U'\u2079', "9", kFigure},
    {U'\u2080', "0", kFigure},        // subscript zero
    {U'\u2081', "1", kFigure},
    {U'\u2082', "2", kFigure},
    {U'\u2083', "3", kFigure},
    {U'\u2084', "4", kFigure},
    {U'\u2085', "5", kFigure},
    {U'\u2086', "6", kFigure},
    {U'\u2087', "7", kFigure},
    {U'\u2088', "8", kFigure},
    {U'\u2089', "9", kFigure},
    {U'\u20A9', "W", kCurrency},      // won
    {U'\u20AA', "ILS", kCurrency},    // new shekel
    {U'\u20AC', "EUR", kEuro},         //
    {U'\u20B4', "UAH", kCurrency},    // hryvnia
    {U'\u20B9', "Rs", kCurrency},     // rupee
    {U'\u20BA', "TL", kCurrency},     // lira
    {U'\u20BD', "RUB", kCurrency},    // rouble
    {U'\u2116', "No.", kNumero},      // numero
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

bool Typography::Nearest(char32_t c, int line, int column, std::string_view& form, Diagnostics& out) {
  const auto it = std::lower_bound(std::begin(kForms), std::end(kForms), c,
                                   [](const Form& f, char32_t value) { return f.codePoint < value; });
  if (it == std::end(kForms) || it->codePoint != c) return false;
  form = it->form;
  if (strict_) {
    const char quote = form.find('"') == std::string_view::npos ? '"' : '\'';
    std::string glyphs;
    for (char b : form) glyphs += Utf8Glyph(static_cast<uint8_t>(b));
    const std::string becomes = form.empty() ? "nothing" : quote + glyphs + quote;
    out.Add({line, column, Severity::Error,
             Shown(c) + " would become " + becomes + ", the nearest that code page 437 has; --strict refuses it"});
    return true;
  }
  Tally& t = tallies_[it->kind];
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
