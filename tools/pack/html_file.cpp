#include "pack/html_file.h"

#include <cstdint>

namespace textshow::pack {
namespace {

constexpr std::string_view kDoctype = "<!DOCTYPE html>";
constexpr std::string_view kModuleStart = "<script type=\"application/wasm\" id=\"module\">";
constexpr std::string_view kElementEnd = "</script>";
constexpr std::string_view kPageEnd = "</html>";
constexpr std::string_view kWasmHeader("\0asm\1\0\0\0", 8);

// Where the module's base64 stands in the page: [begin, end).
struct Span {
  size_t begin = 0, end = 0;
};

bool FindModule(std::string_view file, Span& span) {
  const size_t start = file.find(kModuleStart);
  if (start == std::string_view::npos || file.find(kModuleStart, start + 1) != std::string_view::npos) return false;
  span.begin = start + kModuleStart.size();
  span.end = file.find(kElementEnd, span.begin);
  return span.end != std::string_view::npos;
}

// The module stands one character per byte, in UTF-8: printable ASCII but "<" as itself, any
// other byte b as U+0100 + b (two bytes, C4h to C7h and a continuation byte), so that the
// page's parser keeps every byte and a document's text stays as it reads.
bool Verbatim(uint8_t b) { return b >= 0x20 && b <= 0x7E && b != '<'; }

bool DecodeModule(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    const uint8_t b = static_cast<uint8_t>(text[at]);
    if (Verbatim(b)) {
      out += static_cast<char>(b);
      continue;
    }
    if (b < 0xC4 || b > 0xC7 || at + 1 >= text.size()) return false;
    const uint8_t next = static_cast<uint8_t>(text[++at]);
    if ((next & 0xC0) != 0x80) return false;
    const unsigned value = ((b & 0x1Fu) << 6 | (next & 0x3Fu)) - 0x100;
    if (Verbatim(static_cast<uint8_t>(value))) return false;  // this build never writes those so
    out += static_cast<char>(value);
  }
  return true;
}

std::string EncodeModule(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (Verbatim(b)) {
      out += c;
    } else {
      const unsigned value = 0x100u + b;
      out += static_cast<char>(0xC0 | (value >> 6));
      out += static_cast<char>(0x80 | (value & 0x3F));
    }
  }
  return out;
}

// A module is its header and then sections, each an id byte and a LEB128 length, the last one
// ending where the module ends.
bool WholeModule(std::string_view module) {
  if (module.substr(0, kWasmHeader.size()) != kWasmHeader) return false;
  size_t at = kWasmHeader.size();
  while (at < module.size()) {
    ++at;  // the section's id
    uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
      if (at >= module.size() || shift > 28) return false;
      const uint8_t b = static_cast<uint8_t>(module[at++]);
      length |= static_cast<uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) break;
    }
    if (length > module.size() - at) return false;
    at += length;
  }
  return true;
}

}  // namespace

bool IsWebPage(std::string_view file) { return file.substr(0, kDoctype.size()) == kDoctype; }

std::string WebPageProblem(std::string_view file) {
  const size_t end = file.find_last_not_of(" \t\r\n");
  if (end == std::string_view::npos || end + 1 < kPageEnd.size() ||
      file.substr(end + 1 - kPageEnd.size(), kPageEnd.size()) != kPageEnd) {
    return "the web page is cut off (it does not end with </html>)";
  }
  Span span;
  if (!FindModule(file, span)) return "a web page without one whole module element: not a textshow page";
  std::string module;
  if (!DecodeModule(file.substr(span.begin, span.end - span.begin), module)) {
    return "the web page's module is damaged (a character that stands for no byte)";
  }
  if (!WholeModule(module)) return "the web page's module is damaged or cut off (not a whole WebAssembly module)";
  return {};
}

std::string WebPageModule(std::string_view file) {
  Span span;
  std::string module;
  if (FindModule(file, span)) DecodeModule(file.substr(span.begin, span.end - span.begin), module);
  return module;
}

std::string WithWebPageModule(std::string_view file, std::string_view module) {
  Span span;
  if (!FindModule(file, span)) return std::string(file);
  std::string out(file.substr(0, span.begin));
  out += EncodeModule(module);
  out += file.substr(span.end);
  return out;
}

}  // namespace textshow::pack
