// A terminal without colour: whole runs of the viewer in each colour scheme, every frame through
// the frame writer onto the model terminal, and each two things that differ in colour side by
// side must still look different there (the title and status rows against the text, a question,
// a field or a message over the status row against the rest of it, a search hit against its
// line), and a highlight must look stronger than its line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/colour_schemes.h"
#include "platform/posix/frame.h"
#include "support/frame_check.h"
#include "support/scripted_machine.h"
#include "support/vt_replay.h"

namespace textshow::test {
namespace {

// Line 1 plain with the word to find, line 2 with it inside a highlight.
std::string Document() {
  std::string text = "fThe title row\r";
  text += "A plain line with the needle in it\r";
  text += "Then \x06" "a highlighted needle here\x05 and plain again\r";
  for (int n = 3; n <= 40; ++n) text += "Line " + std::to_string(n) + " of the text\r";
  return text;
}

constexpr ColourSet kOwn{0x4C, 0x4E, 0x3B};  // the document's own colours

struct Moment {
  VideoFrame frame;
  VtReplay vt;
};

// The run's frames at its key reads and waits, in the order shown, as the terminal shows them.
std::vector<Moment> RunShown(std::string_view commandLine) {
  ScriptedMachine m;
  m.videoMode = 7;  // a terminal without colour starts as a monochrome adapter
  m.egaVga = false;
  std::vector<VideoFrame> frames;
  m.onKeyRead = [&](const VideoFrame& f) { frames.push_back(f); };
  m.Type("F").Type("needle").Enter();  // the prompt, then the hit on the plain line
  m.Type("R");                          // the hit inside the highlight
  m.Type("Fnowhere").Enter();           // the message
  m.Type("P").Type("P").Enter().Type("N");  // the questions and the page length field
  m.Esc();
  TestDocument doc(Document());
  doc.Colours(kOwn.status, kOwn.normal, kOwn.highlight);
  RunProgram(m, doc, commandLine);
  for (const VideoFrame& f : m.atWaits) frames.push_back(f);
  FrameWriter w(Caps(ColourMode::Mono));
  VtReplay vt;
  std::vector<Moment> moments;
  for (const VideoFrame& f : frames) {
    vt.Feed(w.Render(f));
    EXPECT_TRUE(vt.faults().empty()) << vt.faults().front();
    moments.push_back(Moment{f, vt});
  }
  return moments;
}

struct Cell {
  int column, row;
};

// The first moment whose row 25 begins with `text`.
const Moment* WithStatus(const std::vector<Moment>& moments, std::string_view text) {
  for (const Moment& m : moments) {
    if (RowText(m.frame, 25).starts_with(text)) return &m;
  }
  return nullptr;
}

// Where two cells differ in colour, they must look different.
void ExpectApart(const Moment& m, Cell a, Cell b, const std::string& what) {
  const uint8_t attrA = m.frame.Attr(a.column, a.row), attrB = m.frame.Attr(b.column, b.row);
  if (attrA == attrB) return;  // the same colour: nothing to tell apart
  EXPECT_NE(m.vt.At(a.column, a.row).pen, m.vt.At(b.column, b.row).pen)
      << what << ": attributes " << std::hex << int{attrA} << " and " << int{attrB};
}

TEST(NoColour, ThingsThatDifferInColourLookDifferentInEveryScheme) {
  std::vector<std::string> commandLines = {""};  // the document's own colours
  for (int scheme = 0; scheme < kColourSchemeCount; ++scheme) commandLines.push_back(std::to_string(scheme));
  for (const std::string& commandLine : commandLines) {
    SCOPED_TRACE("scheme '" + commandLine + "'");
    const std::vector<Moment> moments = RunShown(commandLine);
    ASSERT_FALSE(moments.empty());
    const ColourSet colours = commandLine.empty() ? kOwn : ColourSchemes[std::stoi(commandLine)];

    // The first page: title and status rows against the text; the highlight stronger than its
    // line, in bold where the line is not.
    const Moment& page = moments.front();
    ExpectApart(page, {3, 1}, {3, 2}, "title row and text");
    ExpectApart(page, {20, 25}, {2, 24}, "status row and text");
    const Cell plain{1, 3}, highlight{8, 3};
    ASSERT_EQ(page.frame.Char(highlight.column, highlight.row), 'h');
    ASSERT_EQ(page.frame.Attr(plain.column, plain.row), colours.normal);
    ASSERT_EQ(page.frame.Attr(highlight.column, highlight.row), colours.highlight);
    if (colours.normal != colours.highlight) {
      EXPECT_NE(page.vt.At(highlight.column, highlight.row).pen.find("bold"), std::string::npos) << "the highlight is bold";
      EXPECT_EQ(page.vt.At(plain.column, plain.row).pen.find("bold"), std::string::npos) << "its line is not";
    }

    // Prompts, fields, questions and messages over the status row against the rest of it. The
    // rest is the key help from column 41 on.
    const Cell rest{50, 25};
    struct Over {
      const char* status;
      Cell cell;
      const char* what;
    };
    const Over overs[] = {
        {"Find: ", {1, 25}, "the Find prompt"},
        {"Find: ", {10, 25}, "the Find field"},
        {"Find: needle", {8, 25}, "the Find field with text"},
        {"    NOT FOUND", {6, 25}, "the message"},
        {"Send to \"P\"rinter", {3, 25}, "the printer question"},
        {"Printing page length:", {3, 25}, "the page length prompt"},
        {"Printing page length:", {25, 25}, "the page length field"},
        {"Pause after each page", {3, 25}, "the pause question"},
    };
    for (const Over& o : overs) {
      const Moment* m = WithStatus(moments, o.status);
      ASSERT_NE(m, nullptr) << "no frame shows " << o.status;
      ASSERT_EQ(m->frame.Attr(rest.column, rest.row), colours.status) << o.what;
      ExpectApart(*m, o.cell, rest, o.what);
    }

    // The hits: on the plain line against that line, inside the highlight against it.
    int hits = 0;
    for (const Moment& m : moments) {
      for (int row = 2; row <= 24; ++row) {
        const std::string text = RowText(m.frame, row);
        const size_t at = text.find("needle");
        if (at == std::string::npos) continue;
        const int column = static_cast<int>(at) + 1;
        if (m.frame.Attr(column, row) == m.frame.Attr(column - 2, row)) continue;  // not the hit
        ++hits;
        ExpectApart(m, {column, row}, {column - 2, row}, "a hit and its line on row " + std::to_string(row));
      }
    }
    EXPECT_GE(hits, 2) << "both hits seen";
  }
}

}  // namespace
}  // namespace textshow::test
