// Find and Repeat: a text looked for through the hidden codes and links, its line brought near
// the middle of the page and its characters painted in a colour of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace textshow {

struct Program;

enum class FindCommand { Find, Repeat };

// The first and the last byte of an occurrence, as text positions.
struct Occurrence {
  uint16_t first = 0;
  uint16_t last = 0;
};

void FindText(Program& p, FindCommand command);

// The earliest occurrence of `pattern` (already in upper case) among the positions `from` to
// TextEnd. Attribute codes and whole links neither match nor break a match.
std::optional<Occurrence> FindOccurrence(const Program& p, std::string_view pattern, uint32_t from);

// Paints the searched bytes of the occurrence on the freshly drawn page, at the columns where
// the renderer showed them.
void HighlightMatch(Program& p, Occurrence match, uint16_t MatchLine, uint16_t top, uint8_t MatchAttr);

}  // namespace textshow
