// --wrap: document lines wider than the screen folded into lines that fit it.
#pragma once

#include "pack/document.h"

namespace textshow::pack {

// Folds each document line wider than the screen at the last blank that leaves at most its
// width before it (the blanks there go), or cuts a word wider than the screen after its last
// column. Codes and links take no column and stay with what stands before them, so a link is
// never split, nor parted from its menu key. A line folded in a style goes on in it: the new
// line begins with the codes that bring the style back, so that it shows so at the top of a
// page too. Links lead to the same text as before. A note tells how many lines were folded.
void WrapLines(Document& doc, Diagnostics& diagnostics);

}  // namespace textshow::pack
