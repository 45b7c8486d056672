/*
 * Finds the document block by its marker, learns its size, and reads or overwrites it where it
 * stands. LocateBlock must succeed first; the location it fills in is then given to ReadBlock and
 * WithBlock together with the same file. For a web page each of them decodes the module and calls
 * itself on it, so the offset counts within the module, not the page. The block begins with a
 * two-byte length and the marker; the text area and the three colours come after them.
 */
#include "pack/program_file.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "document/block.h"
#include "pack/elf_file.h"
#include "pack/html_file.h"
#include "pack/mz_file.h"
#include "pack/pe_file.h"

namespace textshow::pack {
namespace {

const std::string_view kMarker(reinterpret_cast<const char*>(kBlockMarker), sizeof kBlockMarker);
constexpr size_t kBlockOverhead = kBlockHeaderBytes + kBlockColourBytes;

// The capacities of the programs our build makes; used only when a file has no symbol table.
constexpr size_t kKnownCapacities[] = {20000, 10000};

// Little-endian: the bytes 21h 4Eh give 4E21h = 20001, the stored length of a full text of 20000.
// The caller makes sure that at + width lies within bytes.
uint64_t Le(std::string_view bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = width; i-- > 0;) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// The block is a symbol of its own in the program; its size in the symbol table is the exact
// block size, whatever the text holds.
std::optional<size_t> CapacityFromSymbolTable(std::string_view file, size_t blockOffset) {
  const std::optional<uint64_t> size = SymbolSizeAt(file, "textshow_document_block", blockOffset);
  // Sizes up to the overhead are turned away first, so that the subtraction cannot wrap around.
  if (!size || *size <= kBlockOverhead || *size - kBlockOverhead > kLargestCapacity) return {};
  if (blockOffset + *size > file.size()) return {};
  return *size - kBlockOverhead;
}

// Without a symbol table: the largest known capacity at which the block reads as one that a
// build or this tool wrote: a stored length that fits and blanks from the text's end onwards.
std::optional<size_t> CapacityFromContents(std::string_view file, size_t blockOffset) {
  const size_t stored = Le(file, blockOffset, 2);
  // The larger size comes first: a short text in a block of 20000 is followed by blanks that would
  // fit 10000 as well.
  for (size_t capacity : kKnownCapacities) {
    if (blockOffset + capacity + kBlockOverhead > file.size()) continue;
    // A full text stores capacity + 1, which leaves an empty rest that passes. The bound also
    // keeps capacity + 1 - stored from wrapping around.
    if (stored < 1 || stored > capacity + 1) continue;
    const std::string_view rest = file.substr(blockOffset + kBlockHeaderBytes + stored - 1, capacity + 1 - stored);
    if (rest.find_first_not_of(' ') == std::string_view::npos) return capacity;
  }
  return {};
}

}  // namespace

ProgramKind KindOfProgram(std::string_view file) {
  if (IsElf(file)) return ProgramKind::Linux;
  if (IsPe(file)) return ProgramKind::Windows;
  if (IsDosProgram(file)) return ProgramKind::Dos;
  if (IsWebPage(file)) return ProgramKind::Web;
  return ProgramKind::Unknown;
}

const char* ProgramKindName(ProgramKind kind) {
  // Indexed by the enum's value, so the names must keep the order of ProgramKind.
  constexpr const char* kNames[] = {"a Linux program", "a Windows program", "a DOS program", "a web page",
                                    "no program this tool knows"};
  return kNames[static_cast<size_t>(kind)];
}

size_t CountMarkers(std::string_view bytes) {
  if (IsWebPage(bytes) && WebPageProblem(bytes).empty()) return CountMarkers(WebPageModule(bytes));
  size_t count = 0;
  for (size_t at = bytes.find(kMarker); at != std::string_view::npos; at = bytes.find(kMarker, at + 1)) ++count;
  return count;
}

std::string LocateBlock(std::string_view file, BlockLocation& where) {
  // A web page: the block stands in its module.
  if (IsWebPage(file)) {
    if (const std::string problem = WebPageProblem(file); !problem.empty()) return problem;
    return LocateBlock(WebPageModule(file), where);
  }
  if (const std::string problem = ElfProblem(file); !problem.empty()) return problem;
  if (const std::string problem = MzProblem(file); !problem.empty()) return problem;
  if (const std::string problem = PeProblem(file); !problem.empty()) return problem;
  const size_t count = CountMarkers(file);
  if (count == 0) return "no document block in it (its marker is missing): not a textshow program";
  if (count > 1)
    return "its block marker stands " + std::to_string(count) + " times, so the document block cannot be told";
  const size_t marker = file.find(kMarker);
  // The marker follows the two length bytes; nearer to the start, marker - 2 would wrap around.
  if (marker < 2) return "its document block is cut off at the start of the file";
  where.offset = marker - 2;
  std::optional<size_t> capacity = CapacityFromSymbolTable(file, where.offset);
  if (!capacity) capacity = CapacityFromContents(file, where.offset);
  if (!capacity) return "the size of its document block cannot be learnt (no symbol table, and no known size fits)";
  where.capacity = *capacity;
  return {};
}

BlockContents ReadBlock(std::string_view file, const BlockLocation& where) {
  if (IsWebPage(file)) return ReadBlock(WebPageModule(file), where);
  BlockContents block;
  const size_t stored = Le(file, where.offset, 2);
  // A stored length of 0 would wrap around when 1 is taken off; one beyond the capacity is held to
  // it, so that the colours are not read as text.
  const size_t length = stored == 0 ? 0 : std::min(stored - 1, where.capacity);
  block.text = std::string(file.substr(where.offset + kBlockHeaderBytes, length));
  const size_t colours = where.offset + kBlockHeaderBytes + where.capacity;
  block.colours.status = static_cast<uint8_t>(file[colours]);
  block.colours.normal = static_cast<uint8_t>(file[colours + 1]);
  block.colours.highlight = static_cast<uint8_t>(file[colours + 2]);
  return block;
}

std::string WithBlock(std::string_view file, const BlockLocation& where, const BlockContents& block) {
  if (IsWebPage(file)) return WithWebPageModule(file, WithBlock(WebPageModule(file), where, block));
  std::string out(file);
  const size_t stored = block.text.size() + 1;
  out[where.offset] = static_cast<char>(stored & 0xFF);
  out[where.offset + 1] = static_cast<char>(stored >> 8);
  std::string text = block.text;
  // Blanks fill the area to the capacity, wiping the old text; CapacityFromContents relies on them
  // when it has to learn the size again. A longer text would be cut here while the length written
  // above still counted it whole.
  text.resize(where.capacity, ' ');
  out.replace(where.offset + kBlockHeaderBytes, where.capacity, text);
  const size_t colours = where.offset + kBlockHeaderBytes + where.capacity;
  out[colours] = static_cast<char>(block.colours.status);
  out[colours + 1] = static_cast<char>(block.colours.normal);
  out[colours + 2] = static_cast<char>(block.colours.highlight);
  // Comes last, as the checksum has to match the bytes written above.
  UpdatePeChecksum(out);
  return out;
}

}  // namespace textshow::pack
