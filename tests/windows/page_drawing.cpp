// The pages a drawn print job makes, read back from enhanced metafiles, for the tests under wine.
//   page-drawing FILE LINES  draws the styled text in FILE (a print job's bytes) on pages of
//                            8000 x 6600 units, and prints each piece of text as it was drawn,
//                            in the cells of a page of LINES lines: "PAGE ROW COLUMN STYLE TEXT",
//                            STYLE a string of b, u, i or "-", the text in UTF-8, rows and
//                            columns counted from 1; then "pages N".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/windows/printer.h"

namespace {

using textshow::windows::PageDrawer;

constexpr int kWidth = 8000, kHeight = 6600;

class Metafiles final : public PageDrawer::Pages {
 public:
  std::vector<HENHMETAFILE> pages;
  HDC Begin() override {
    const RECT frame{0, 0, kWidth, kHeight};
    return CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  }
  bool End(HDC dc) override {
    pages.push_back(CloseEnhMetaFile(dc));
    return pages.back() != nullptr;
  }
};

struct Reading {
  int page;
  int pageLength;
  std::vector<LOGFONTW> objects = std::vector<LOGFONTW>(64);
  LOGFONTW font{};
};

// The text in UTF-8: the glyphs of code page 437 all lie below U+10000.
std::string Utf8(const wchar_t* text, int count) {
  std::vector<char> out;
  for (int i = 0; i < count; ++i) {
    const unsigned c = text[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return std::string(out.begin(), out.end());
}

int CALLBACK Record(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM context) {
  Reading& r = *reinterpret_cast<Reading*>(context);
  switch (record->iType) {
    case EMR_EXTCREATEFONTINDIRECTW: {
      const auto* font = reinterpret_cast<const EMREXTCREATEFONTINDIRECTW*>(record);
      if (font->ihFont < r.objects.size()) r.objects[font->ihFont] = font->elfw.elfLogFont;
      break;
    }
    case EMR_SELECTOBJECT: {
      const DWORD object = reinterpret_cast<const EMRSELECTOBJECT*>(record)->ihObject;
      if (object < r.objects.size()) r.font = r.objects[object];
      break;
    }
    case EMR_EXTTEXTOUTW: {
      const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
      const auto* chars = reinterpret_cast<const wchar_t*>(reinterpret_cast<const char*>(record) + text->emrtext.offString);
      const int cellWidth = kWidth / PageDrawer::kColumns, cellHeight = kHeight / r.pageLength;
      char style[4] = "-";
      int used = 0;
      if (r.font.lfWeight >= FW_BOLD) style[used++] = 'b';
      if (r.font.lfUnderline) style[used++] = 'u';
      if (r.font.lfItalic) style[used++] = 'i';
      if (used > 0) style[used] = '\0';
      std::printf("%d %ld %ld %s %s\n", r.page, text->emrtext.ptlReference.y / cellHeight + 1,
                  text->emrtext.ptlReference.x / cellWidth + 1, style,
                  Utf8(chars, static_cast<int>(text->emrtext.nChars)).c_str());
      break;
    }
    default:
      break;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* in = std::fopen(argv[1], "rb");
  if (!in) return 2;
  std::vector<uint8_t> bytes;
  for (int c; (c = std::fgetc(in)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(in);
  const int pageLength = std::atoi(argv[2]);
  Metafiles pages;
  {
    PageDrawer drawer(pages, kWidth, kHeight);
    if (!drawer.Take(bytes.data(), bytes.size()) || !drawer.Finish()) return 1;
  }
  for (size_t n = 0; n < pages.pages.size(); ++n) {
    Reading reading{static_cast<int>(n + 1), pageLength};
    EnumEnhMetaFile(nullptr, pages.pages[n], &Record, &reading, nullptr);
    DeleteEnhMetaFile(pages.pages[n]);
  }
  std::printf("pages %zu\n", pages.pages.size());
  return 0;
}
