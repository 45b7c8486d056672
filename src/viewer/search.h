#pragma once

namespace textshow {

struct Program;

enum class FindCommand { Find, Repeat };

void FindText(Program& p, FindCommand command);

}  // namespace textshow
