// The video memory a session should leave on the screen: the whole viewer on the scripted
// machine, given the document a program carries and the keys a judge types, one at a time. At
// every key read it writes the screen as a JSON line: the cursor, and each cell's glyph and
// attribute, with the rendition each attribute has without colour; and the waits since the key
// read before (a message standing two seconds), each with its time and the screen it began on.
//
//   terminals_oracle TEXT COLOURS MODE KEYS
//
// TEXT: the document as `textshow-pack --extract` writes it; COLOURS: normal, highlight and
// status as hex bytes (07,0E,70); MODE: mono, 16, 256 or truecolor; KEYS: one key name a line (Down, Up,
// PgDn, PgUp, Home, End, Left, Right, Ins, Del, BSpace, Enter, Esc, Space, or a character).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document/cp437.h"
#include "platform/posix/colour.h"
#include "support/scripted_machine.h"

namespace textshow::test {
namespace {

bool AddKey(ScriptedMachine& m, const std::string& name) {
  static const std::map<std::string, uint8_t> extended = {
      {"Down", scan::Down}, {"Up", scan::Up},     {"PgDn", scan::PgDn},   {"PgUp", scan::PgUp},
      {"Home", scan::Home}, {"End", scan::End},   {"Left", scan::Left},   {"Right", scan::Right},
      {"Ins", scan::Ins},   {"Del", scan::Del},
  };
  if (const auto it = extended.find(name); it != extended.end()) {
    m.Ext(it->second);
  } else if (name == "BSpace") {
    m.Key(8, scan::Backspace);
  } else if (name == "Enter") {
    m.Enter();
  } else if (name == "Esc") {
    m.Esc();
  } else if (name == "Space") {
    m.Key(' ', scan::Space);
  } else if (name.size() == 1) {
    m.Type(name);
  } else {
    return false;
  }
  return true;
}

// The screen as a JSON object's members, without its braces.
void WriteScreen(const VideoFrame& f, ColourMode mode, std::ostream& out) {
  out << "\"cursor\":[" << (f.CursorVisible() ? 1 : 0) << "," << int(f.cursorColumn) << "," << int(f.cursorRow)
      << "],\"blink\":" << (f.blinkEnabled ? 1 : 0) << ",\"cells\":[";
  std::map<int, Pen> pens;
  std::map<int, bool> hidden;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const uint8_t ch = f.Char(column, row), attr = f.Attr(column, row);
      const std::string_view glyph = Utf8Glyph(ch);
      out << (row == 1 && column == 1 ? "" : ",") << "[\"";
      for (char c : glyph) {
        if (c == '"' || c == '\\') out << '\\';
        out << c;
      }
      out << "\"," << int(attr) << "]";
      bool h = false;
      pens[attr] = PenFor(attr, f.blinkEnabled, mode, TextColours{f.textAttribute, f.statusAttribute}, &h);
      hidden[attr] = h;
    }
  }
  out << "],\"mono\":{";
  bool first = true;
  for (const auto& [attr, pen] : pens) {
    out << (first ? "" : ",") << "\"" << attr << "\":[" << pen.bold << "," << pen.underline << "," << pen.blink
        << "," << pen.reverse << "," << hidden[attr] << "]";
    first = false;
  }
  out << "}";
}

int Main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: terminals_oracle TEXT COLOURS MODE KEYS\n";
    return 2;
  }
  std::ifstream textFile(argv[1], std::ios::binary);
  std::stringstream raw;
  raw << textFile.rdbuf();
  std::string text = raw.str();
  for (char& c : text) {
    if (c == '\n') c = '\r';
  }
  unsigned normal = 0, highlight = 0, status = 0;
  if (std::sscanf(argv[2], "%x,%x,%x", &normal, &highlight, &status) != 3) return 2;
  const std::string modeName = argv[3];
  const ColourMode mode = modeName == "mono"        ? ColourMode::Mono
                          : modeName == "256"       ? ColourMode::Palette256
                          : modeName == "truecolor" ? ColourMode::TrueColour
                                                    : ColourMode::Ansi16;

  ScriptedMachine m;
  if (mode == ColourMode::Mono) {
    m.videoMode = 7;
    m.egaVga = false;
  }
  std::ifstream keys(argv[4]);
  for (std::string name; std::getline(keys, name);) {
    if (!name.empty() && !AddKey(m, name)) {
      std::cerr << "unknown key " << name << "\n";
      return 2;
    }
  }
  // The waits made before each key read: those from the one before it on.
  std::vector<size_t> waitsBefore;
  m.onKeyRead = [&](const VideoFrame&) { waitsBefore.push_back(m.waits.size()); };
  TestDocument doc(text);
  doc.Colours(static_cast<uint8_t>(status), static_cast<uint8_t>(normal), static_cast<uint8_t>(highlight));
  // The terminal machine's file dialog: a field as wide as the row allows.
  m.output = {OutputText::Utf8Lf, 66, "OUTFILE", &Utf8Glyph};
  RunProgram(m, doc);
  size_t wait = 0;
  for (size_t read = 0; read < m.atKeyReads.size(); ++read) {
    std::cout << "{";
    WriteScreen(m.atKeyReads[read], mode, std::cout);
    std::cout << ",\"waits\":[";
    for (const size_t first = wait; wait < waitsBefore[read]; ++wait) {
      std::cout << (wait == first ? "" : ",") << "{\"ms\":" << m.waits[wait] << ",";
      WriteScreen(m.atWaits[wait], mode, std::cout);
      std::cout << "}";
    }
    std::cout << "]}\n";
  }
  return 0;
}

}  // namespace
}  // namespace textshow::test

int main(int argc, char** argv) { return textshow::test::Main(argc, argv); }
