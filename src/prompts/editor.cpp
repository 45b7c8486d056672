// The one-line input field: insert and overwrite, the cursor keys, Esc giving the offered text
// back.
#include "prompts/editor.h"

#include <algorithm>

#include "document/text_format.h"
#include "machine/scan_codes.h"
#include "prompts/prompter.h"

namespace textshow {
namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;

struct Field {
  Console& console;
  PromptState& state;
  uint8_t StartColumn;
  uint8_t Row;
  uint8_t MaxLength;
  ShortString FieldText;
  size_t CursorPos = 1;  // counted from 1; may stand one past the last character

  void PlaceCursor() {
    PutCursor(console, static_cast<uint8_t>(StartColumn + CursorPos - 1), Row);
  }

  void RedrawField() {
    ShortString shown(FieldText.view().substr(0, MaxLength));
    shown.Append(RepeatChar(' ', static_cast<uint8_t>(MaxLength - shown.size())));
    WriteAt(console, StartColumn, Row, console.CurrentAttr, shown);
  }

  void MoveTo(size_t position) {
    CursorPos = position;
    PlaceCursor();
  }

  void DeleteChar() {
    FieldText.Erase(CursorPos - 1);  // nothing when the cursor is past the last character
    RedrawField();
  }

  void TypeChar(char ch) {
    if (state.InsertMode) {
      // A full field drops the key without a sign.
      if (FieldText.size() >= MaxLength) return;
      FieldText.Insert(CursorPos - 1, ch);
    } else {
      if (CursorPos > FieldText.size()) FieldText.Append(ch);
      FieldText[CursorPos - 1] = ch;
    }
    // On the last column the cursor stays, so that overwrite keeps replacing the last character.
    if (CursorPos < MaxLength) MoveTo(CursorPos + 1);
    RedrawField();
  }

  void HandlePlain(uint8_t key, std::string_view initial) {
    if (Printable(key)) {
      TypeChar(static_cast<char>(key));
    } else if (key == kBackspace) {
      if (CursorPos > 1) {
        MoveTo(CursorPos - 1);
        DeleteChar();
      }
    } else if (key == kEsc) {
      FieldText.Assign(initial);
    }
  }

  void HandleExtended(uint8_t scan) {
    switch (scan) {
      case scan::Left:
        if (CursorPos > 1) {
          MoveTo(CursorPos - 1);
          RedrawField();
        }
        break;
      case scan::Right:
        if (CursorPos < MaxLength && CursorPos <= FieldText.size()) {
          MoveTo(CursorPos + 1);
          RedrawField();
        }
        break;
      case scan::Home:
        MoveTo(1);
        RedrawField();
        break;
      case scan::End: {
        const size_t length = FieldText.size();
        MoveTo(length < MaxLength ? length + 1 : length);
        RedrawField();
        break;
      }
      case scan::Del:
        DeleteChar();
        break;
      case scan::Ins:
        state.InsertMode = !state.InsertMode;
        break;
      default:
        break;
    }
  }
};

}  // namespace

ShortString EditField(Prompter& p, uint16_t Column, uint16_t Row, std::string_view Initial, uint8_t MaxLength,
                      bool& EditOk) {
  Console& c = p.console;
  // A field of no width could hold no cursor; every caller passes 1 to 80.
  MaxLength = std::max<uint8_t>(MaxLength, 1);
  Field f{c, p.state, static_cast<uint8_t>(Column), static_cast<uint8_t>(Row), MaxLength, ShortString(Initial.substr(0, MaxLength))};

  c.CurrentAttr = MakeAttr(15, 1);
  CursorOn(c);
  bool FirstKey = true;
  PutCursor(c, f.StartColumn, f.Row);
  f.RedrawField();
  f.MoveTo(f.FieldText.size() < MaxLength ? f.FieldText.size() + 1 : MaxLength);

  uint8_t key;
  do {
    key = GetKey(c);
    const bool extended = c.ExtendedKey;
    if (FirstKey && !extended && Printable(key)) {
      // Typing at once replaces the offered text.
      f.FieldText.Clear();
      f.MoveTo(1);
      f.RedrawField();
    }
    FirstKey = false;
    if (extended) {
      f.HandleExtended(key);
    } else {
      f.HandlePlain(key, Initial);
    }
    // The byte alone ends the field, whatever kind of key carried it.
  } while (key != kEnter && key != kEsc);

  EditOk = key == kEnter;
  CursorOff(c);
  c.CurrentAttr = p.normalColour;
  return f.FieldText;
}

}  // namespace textshow
