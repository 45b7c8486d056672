#include "pack/mz_file.h"

#include <cstddef>
#include <cstdint>

#include "pack/field_reader.h"
#include "pack/pe_file.h"

namespace textshow::pack {
namespace {

constexpr size_t kFixedHeaderBytes = 28;  // up to the overlay number

}  // namespace

bool IsDosProgram(std::string_view file) {
  // A Windows program starts with an MZ header too: the PE reader takes it.
  return file.size() >= 2 && file.substr(0, 2) == "MZ" && !IsPe(file);
}

std::string MzProblem(std::string_view file) {
  if (!IsDosProgram(file)) return {};
  if (file.size() < kFixedHeaderBytes) return "the DOS program is cut off inside its header";
  FieldReader r(file);
  const uint32_t lastPage = r.Field(2, 2), pages = r.Field(4, 2);
  const uint32_t relocations = r.Field(6, 2), headerParagraphs = r.Field(8, 2);
  const uint32_t relocationTable = r.Field(0x18, 2);
  if (pages == 0 || lastPage >= 512) return "the DOS program's header is damaged (its size fields)";
  // The load image ends where the header says, within the last 512-byte page.
  const uint32_t declared = (pages - 1) * 512 + (lastPage == 0 ? 512 : lastPage);
  const uint32_t header = headerParagraphs * 16;
  if (header < kFixedHeaderBytes || header > declared) return "the DOS program's header is damaged (its length)";
  if (relocations > 0 && relocationTable + relocations * 4 > header) {
    return "the DOS program's header is damaged (its relocation table)";
  }
  if (declared > file.size()) {
    return "the DOS program is cut off: its header declares " + std::to_string(declared) + " bytes, the file has " +
           std::to_string(file.size());
  }
  return {};
}

}  // namespace textshow::pack
