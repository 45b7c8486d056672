#include "prompts/editor.h"

#include "viewer/program.h"

namespace textshow {

ShortString EditField(Program&, uint16_t, uint16_t, std::string_view Initial, uint8_t, bool& EditOk) {
  EditOk = false;
  return ShortString(Initial);
}

}  // namespace textshow
