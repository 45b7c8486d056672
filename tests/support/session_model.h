// A model of the whole viewer, written apart from its code from the rules of the format and the
// screen: its own line split, its own rendering of each row, its own line editor, links, search,
// print dialog and print job. Fed the same keys as the viewer, it says what every frame must
// show, which call of the machine comes next, and what the printer or the file must receive.
//
// Fixed storage only, so that a fuzz target or a test counting allocations can run it inside the
// viewer's session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/block.h"
#include "machine/machine.h"

namespace textshow::test {

// What the model cannot know by itself: the printer's answers and the file system.
struct ModelEnvironment {
  uint8_t printerStatus = 0x90;
  bool printerOpens = true;
};

// FNV-1a over a byte stream, with its length.
struct StreamHash {
  uint64_t hash = 1469598103934665603ull;
  uint64_t count = 0;

  void Add(const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    count += n;
  }
  void Add(uint8_t b) { Add(&b, 1); }
  bool operator==(const StreamHash&) const = default;
};

class SessionModel {
 public:
  static constexpr int kMaxLines = 6999;
  static constexpr size_t kMaxText = 20000;

  // Where the viewer is, as far as the keys go.
  enum class Context : uint8_t {
    Loop,               // the key loop reads a key
    FindField,          // the Find field
    PageLengthField,    // the printer's page length
    FileNameField,      // the file name
    DestinationQuestion,
    PauseQuestion,      // "Pause after each page"
    OverwriteQuestion,  // "File already exists.  Overwrite"
    ContinueQuestion,   // "Continue with next page", inside a job
    JobPoll,            // a job asks whether a key waits
    JobKeyRead,         // a job reads the key that waited
    JobRunning,         // internal: the job goes on by itself
    Ended,
  };

  // The next call the viewer must make of the machine.
  enum class Next : uint8_t { KeyRead, Poll, Exit };

  // mono: a monochrome start (video mode 7); startAttr: the attribute under the cursor at start.
  SessionModel(const Document& doc, bool mono, uint8_t startAttr, const ModelEnvironment& env);

  // The first page has been drawn and the key loop reads its first key.
  void Start();
  // A key read delivered `key`; isBreak: it was Ctrl-Break.
  void Key(Keystroke key, bool isBreak);
  // A job's poll answered `waiting`.
  void Poll(bool waiting);

  Next next() const;
  Context context() const { return ctx_; }
  int exitCode() const { return exitCode_; }

  // The frame the machine must be shown now (cells, cursor, blink switch).
  void ExpectedFrame(VideoFrame& frame) const;
  bool CursorShown() const;

  // ShowError messages the viewer must show (each with a two-second wait), oldest first.
  bool TakeExpectedWait(std::string_view& message);
  int expectedBells() const { return bells_; }

  // The printer stream of the job now open or last closed.
  const StreamHash& printerStream() const { return printer_; }
  bool jobOpen() const { return jobOpen_; }
  // A file the last job wrote, to be compared once: its name and content.
  bool TakeFileCheck(std::string_view& name, StreamHash& content);
  // The job just started and has not polled yet.
  bool TakeJobStarted();

  // The reading of the document, for drivers that pick keys.
  uint16_t BottomLine() const { return bottom_; }
  uint16_t LineCount() const { return lineCount_; }
  bool OutputAllowed() const { return printerAllowed_ || fileAllowed_; }
  // The searched bytes of the text in their own case, for picking search texts.
  size_t SearchedCount() const { return searchedCount_; }
  uint8_t SearchedByte(size_t i) const { return text_[searchedPos_[i]]; }
  std::string_view FieldText() const { return {field_.text, field_.length}; }
  int PageLengthTries() const { return pageLengthTries_; }
  // The bytes a job still has to go through.
  uint32_t JobBytesLeft() const { return jobPos_ <= textEnd_ ? textEnd_ - jobPos_ + 1 : 0; }

  // The model's own reading of the block, for a test to compare with the viewer's.
  uint16_t TextStart() const { return static_cast<uint16_t>(textStart_); }
  uint16_t TextEnd() const { return static_cast<uint16_t>(textEnd_); }
  uint16_t LineStart(int n) const { return lineStart_[n]; }

 private:
  struct Row {
    uint16_t line = 0;  // the document line shown; above LineCount: a blank row
    uint8_t attr = 0;   // the attribute the row starts in (a blank row's fill)
    uint8_t overlays = 0;
    uint8_t overlayColumn[28];
    uint8_t overlayByte[28];
  };
  struct Field {
    Context kind = Context::FindField;
    uint8_t column = 1;
    uint8_t max = 1;
    char text[256];
    uint8_t length = 0;
    char initial[256];
    uint8_t initialLength = 0;
    uint8_t cursor = 1;
    bool first = true;
  };
  enum class JobPhase : uint8_t { Top, PageBreak, Header, Emit };

  uint8_t At(uint32_t p) const { return text_[p]; }
  void BuildIndex(const Document& doc);
  void BuildSearched();

  // Screen.
  void RenderRow(const Row& row, uint8_t* cells) const;
  uint8_t EndAttr(uint16_t line, uint8_t start) const;
  void DrawRow(int index, uint16_t line);
  void PageFrom(uint16_t top);
  void Write25(int column, uint8_t attr, std::string_view text);
  void StatusLine();
  void ShowPosition();
  void ShowError(const char* message);
  void EnterLoop();

  // Commands.
  void LoopKey(bool extended, uint8_t code);
  void FollowLink(uint8_t key);
  void Search(bool repeat);
  void Dialog();
  void EndDialog();
  void PrinterBranch();
  void OfferPageLength();
  void FileBranch();
  void OpenFile();
  void Ask(Context kind, const char* question);

  // Fields.
  void BeginField(Context kind, uint8_t column, std::string_view initial, uint8_t max);
  void DrawField();
  void FieldKey(bool extended, uint8_t code);
  void TypeChar(char ch);
  void EndField(bool ok);

  // Bytes read one by one (questions, the job's key test), and the scan code an extended key
  // leaves behind.
  static bool ReadsBytes(Context c);
  void Byte(uint8_t b);
  void Pump();

  // The job.
  void StartJob();
  void JobStep();
  void Emit(uint8_t b);
  void Out(const uint8_t* bytes, size_t n);
  void Out(uint8_t b) { Out(&b, 1); }
  void PageHeader(uint16_t page);
  // finished: the job ran to the end of the text.
  void CloseJob(bool finished);

  const ModelEnvironment& env_;
  const uint8_t* text_ = nullptr;  // text_[p] for positions 1..textEnd_
  uint32_t textEnd_ = 0;
  uint32_t textStart_ = 1;
  uint32_t titleEnd_ = 0;
  bool header_ = false;
  bool printerAllowed_ = false;
  bool fileAllowed_ = false;
  uint16_t lineCount_ = 0;
  uint16_t lineStart_[kMaxLines + 3] = {};
  uint8_t lastCode_[kMaxLines + 2] = {};  // 0 none, 1 a highlight code last, 2 a normal code last
  uint16_t searchedPos_[kMaxText];
  uint8_t searchedUpper_[kMaxText];
  size_t searchedCount_ = 0;

  uint8_t normal_, highlight_, status_;
  bool mono_;
  uint8_t savedAttr_;

  Context ctx_ = Context::Loop;
  int exitCode_ = -1;
  uint16_t bottom_ = 0;
  uint8_t currentAttr_ = 0;
  Row rows_[23];
  uint8_t title_[160];
  uint8_t row25_[160];

  Field field_;
  bool insertMode_ = true;
  bool editOk_ = false;
  char searchText_[29];
  uint8_t searchLength_ = 0;
  bool matchFound_ = false;
  uint32_t lastMatchEnd_ = 0;

  uint8_t pageLength_ = 66;
  int pageLengthTries_ = 0;
  bool toFile_ = false;
  bool pause_ = false;
  char fileName_[29];
  uint8_t fileNameLength_ = 0;

  uint8_t pending_ = 0;  // the scan code of an extended key whose 0 byte was read

  bool jobOpen_ = false;
  bool jobStarted_ = false;
  JobPhase phase_ = JobPhase::Top;
  uint32_t jobPos_ = 0;
  uint16_t jobPage_ = 1;
  int jobLines_ = 0;
  bool jobMidLine_ = false;
  StreamHash printer_;
  StreamHash file_;
  bool replacing_ = false;  // the file exists: the job's output takes its place only at its end
  bool fileCheck_ = false;
  StreamHash fileExpected_;
  // What each file written so far holds, so that a job cut short over it leaves that.
  struct Written {
    char name[29];
    uint8_t length;
    StreamHash content;
  };
  static constexpr int kMaxWritten = 64;
  Written written_[kMaxWritten];
  int writtenCount_ = 0;

  int bells_ = 0;
  const char* waits_[8];
  int waitCount_ = 0;
};

}  // namespace textshow::test
