// The menu entries of a document as its reader meets them: a digit key, any codes, the link
// mark and the target line's digits. The viewer follows an entry whose key is pressed, and only
// the keys 1 to 9 can be.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pack/document.h"

namespace textshow::pack {

// One link of a document line.
struct MenuLink {
  size_t line = 0;    // the index of its line in Document::lines
  size_t mark = 0;    // the link mark's index in the line
  char key = 0;       // the digit before the mark (codes between them skipped), or 0
  std::string digits;  // as the viewer reads them: at most four
};

// The links of every document line (the header line is none), marks alone left out.
std::vector<MenuLink> LinksOf(const Document& doc);

// A document line as the screen shows it: codes and links take no room, a tab its blanks, every
// other byte its glyph; blanks at either end dropped unless whole.
std::string ShownText(std::string_view line, bool whole = false);

// The list --links prints: each menu entry with its key and where it leads, each link that leads
// nowhere. name is the document's name for the places.
std::string LinkList(const Document& doc, const std::string& name);

// A warning for each menu entry whose key is 0, which cannot be pressed.
void CheckMenuKeys(const Document& doc, Diagnostics& diagnostics);

}  // namespace textshow::pack
