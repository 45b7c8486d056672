// The terminal's compiled terminfo entry, read without a terminfo library (the programs are
// linked statically and must run where none is installed): whether it has an alternate screen,
// the keypad strings, and the few habits the frames use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace textshow {

// A short control string of an entry, its padding ($<...>) left out.
struct TermString {
  static constexpr size_t kCapacity = 32;
  char bytes[kCapacity] = {};
  uint8_t length = 0;

  std::string_view view() const { return std::string_view(bytes, length); }
};

struct TerminfoEntry {
  bool found = false;
  bool alternateScreen = false;  // smcup
  bool backColourErase = false;  // bce
  bool eraseChars = false;       // ech
  bool scrollCommands = false;   // indn and rin: CSI n S and CSI n T
  bool repeatChar = false;       // rep
  int colours = -1;              // colors; -1 when the entry names none
  TermString keypadOn;           // smkx
  TermString keypadOff;          // rmkx
};

// Where entries are looked for, in this order: TERMINFO, HOME's .terminfo, each folder of
// TERMINFO_DIRS (an empty one standing for /usr/share/terminfo), then /etc/terminfo,
// /lib/terminfo and /usr/share/terminfo. Null stands for an unset variable.
struct TerminfoPlaces {
  const char* terminfo = nullptr;
  const char* home = nullptr;
  const char* terminfoDirs = nullptr;
};

// The entry of `term` from the first folder that holds it, under its first letter or under
// that letter's two hex digits. Not found: no such entry, or none that reads as one.
TerminfoEntry FindTerminfo(const char* term, const TerminfoPlaces& places);

// Reads a compiled entry, in the legacy or the extended-number format; false when the bytes
// are no entry.
bool ParseTerminfo(const uint8_t* bytes, size_t size, TerminfoEntry& entry);

}  // namespace textshow
