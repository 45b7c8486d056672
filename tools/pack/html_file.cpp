#include "pack/html_file.h"

#include <cstdint>

namespace textshow::pack {
namespace {

constexpr std::string_view kDoctype = "<!DOCTYPE html>";
constexpr std::string_view kModuleStart = "<script type=\"application/wasm\" id=\"module\">";
constexpr std::string_view kElementEnd = "</script>";
constexpr std::string_view kPageEnd = "</html>";
constexpr std::string_view kWasmHeader("\0asm\1\0\0\0", 8);
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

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

// The bytes of the base64 text, or false where it is not base64 as this build writes it (no
// blanks, "=" only as the last one or two characters).
bool DecodeBase64(std::string_view text, std::string& out) {
  if (text.size() % 4 != 0) return false;
  size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  out.clear();
  out.reserve(text.size() / 4 * 3);
  uint32_t group = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    const bool pad = at >= text.size() - padding;
    const size_t value = pad ? 0 : kBase64.find(text[at]);
    if (value == std::string_view::npos) return false;
    group = (group << 6) | static_cast<uint32_t>(value);
    if (at % 4 == 3) {
      out += static_cast<char>(group >> 16);
      out += static_cast<char>((group >> 8) & 0xFF);
      out += static_cast<char>(group & 0xFF);
      group = 0;
    }
  }
  out.resize(out.size() - padding);
  return true;
}

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t at = 0; at < bytes.size(); at += 3) {
    const size_t n = bytes.size() - at < 3 ? bytes.size() - at : 3;
    uint32_t group = 0;
    for (size_t i = 0; i < 3; ++i) group = (group << 8) | (i < n ? static_cast<uint8_t>(bytes[at + i]) : 0);
    for (size_t i = 0; i < 4; ++i) out += i <= n ? kBase64[(group >> (18 - 6 * i)) & 63] : '=';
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
  Span span;
  if (!FindModule(file, span)) return "a web page without one whole module element: not a textshow page";
  const size_t end = file.find_last_not_of(" \t\r\n");
  if (end == std::string_view::npos || end + 1 < kPageEnd.size() ||
      file.substr(end + 1 - kPageEnd.size(), kPageEnd.size()) != kPageEnd) {
    return "the web page is cut off (it does not end with </html>)";
  }
  std::string module;
  if (!DecodeBase64(file.substr(span.begin, span.end - span.begin), module)) {
    return "the web page's module is damaged (its base64 is broken)";
  }
  if (!WholeModule(module)) return "the web page's module is damaged or cut off (not a whole WebAssembly module)";
  return {};
}

std::string WebPageModule(std::string_view file) {
  Span span;
  std::string module;
  if (FindModule(file, span)) DecodeBase64(file.substr(span.begin, span.end - span.begin), module);
  return module;
}

std::string WithWebPageModule(std::string_view file, std::string_view module) {
  Span span;
  if (!FindModule(file, span)) return std::string(file);
  std::string out(file.substr(0, span.begin));
  out += EncodeBase64(module);
  out += file.substr(span.end);
  return out;
}

}  // namespace textshow::pack
