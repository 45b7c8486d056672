// Saving through the file service where others may write and where the folder goes away: links
// that another user planted in a shared folder are not followed, a folder removed during the job
// is told, and the last step replaces only a regular file or nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/posix/files.h"
#include "support/viewer_run.h"

namespace textshow::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 4242;

size_t EntriesIn(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
}

// Saves the document as `name`, answering Y to the question about an existing file.
void Save(ViewerRun& run, const std::string& name) { run.machine.Type("PF" + name).Enter().Type("y"); }

const std::string kDocument = "f\r" + NumberedLines(1, 40);
const std::string kSaved = NumberedLines(1, 40, "\r\n");

// A folder that everyone may write to, and a file of the reader's beside it that a link there
// may lead to.
class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user's can be made only as root";
    fs::create_directory("shared");
    WriteFile("profile", "the reader's own\n");
    chmod("profile", 0600);
  }
  TempDir dir_;
};

TEST_F(SharedFolder, AnotherUsersLinkIsNotFollowed) {
  struct Case {
    const char* name;
    mode_t folderMode;
    const char* target;
    uid_t owner;
    bool followed;
  };
  const Case cases[] = {
      {"ToTheReadersFile", 01777, "../profile", kOtherUser, false},
      {"ToNowhere", 01777, "../planted", kOtherUser, false},
      {"InAWorldWritableFolder", 0777, "../profile", kOtherUser, false},
      {"InAStickyFolder", 01755, "../profile", kOtherUser, false},
      {"TheReadersOwn", 01777, "../profile", 0, true},
      {"InAFolderOfTheReadersOnly", 0755, "../profile", kOtherUser, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("profile", "the reader's own\n");
    chmod("shared", c.folderMode);
    ASSERT_EQ(symlink(c.target, "shared/OUTFILE"), 0);
    ASSERT_EQ(lchown("shared/OUTFILE", c.owner, c.owner), 0);
    ViewerRun run(kDocument);
    Save(run, "shared/OUTFILE");
    run.Run();
    EXPECT_EQ(ShowedMessage(run.machine, "File not found"), !c.followed);
    EXPECT_EQ(ReadFile("profile"), c.followed ? kSaved : "the reader's own\n");
    EXPECT_FALSE(fs::exists("planted"));
    EXPECT_TRUE(fs::is_symlink("shared/OUTFILE"));
    EXPECT_EQ(EntriesIn("shared"), 1u);
    EXPECT_EQ(EntriesIn("."), 2u);
    fs::remove("shared/OUTFILE");
    fs::remove("planted");
  }
}

// A file this user could not write in place is refused, as DOS and Windows refuse a read-only
// file, even for the superuser, whom the system lets write anything; one that is replaced keeps
// its mode, and its owner and group where the system lets the program give them.
TEST(Save, ReadOnlyFilesAreRefusedAndReplacedOnesKeepOwnerGroupAndMode) {
  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;  // root only: another user's file
    gid_t group;
    bool replaced;
  };
  const Case cases[] = {
      {"ReadOnly", 0444, 0, 0, false},
      {"NoBitsAtAll", 0000, 0, 0, false},
      {"OwnAndWritable", 0640, 0, 0, true},
      {"AnotherUsersGroupWritable", 0664, kOtherUser, kOtherUser + 1, true},
      {"SetGroupId", 02775, kOtherUser, kOtherUser + 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.owner != 0 && geteuid() != 0) continue;  // only root may give a file away
    TempDir dir;
    WriteFile("OUTFILE", "old");
    ASSERT_EQ(chown("OUTFILE", c.owner == 0 ? geteuid() : c.owner, c.owner == 0 ? getegid() : c.group), 0);
    ASSERT_EQ(chmod("OUTFILE", c.mode), 0);
    ViewerRun run(kDocument);
    Save(run, "OUTFILE");
    run.Run();
    EXPECT_EQ(ReadFile("OUTFILE"), c.replaced ? kSaved : "old");
    EXPECT_EQ(ShowedMessage(run.machine, "File not found"), !c.replaced);
    struct stat st;
    ASSERT_EQ(stat("OUTFILE", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(st.st_uid, c.owner == 0 ? geteuid() : c.owner);
    EXPECT_EQ(st.st_gid, c.owner == 0 ? getegid() : c.group);
    EXPECT_EQ(EntriesIn("."), 1u);
  }
}

// The folder of a new file removed while the job writes: the job cannot name the file, and
// says so instead of telling success.
TEST(Save, AFolderRemovedDuringTheJobIsToldAsNotFound) {
  TempDir dir;
  fs::create_directory("gone");
  ViewerRun run(kDocument);
  run.machine.onPoll = [](int poll) {
    if (poll == 5) fs::remove_all("gone");
  };
  Save(run, "gone/OUTFILE");
  run.Run();
  EXPECT_GT(run.machine.polls, 5);
  EXPECT_TRUE(ShowedMessage(run.machine, "File not found"));
  EXPECT_FALSE(ShowedMessage(run.machine, "Out of disk space"));
  EXPECT_EQ(run.machine.bells, 1);
  EXPECT_EQ(EntriesIn("."), 0u);
}

// Whatever comes to stand under the name while the file is written, only a regular file or
// nothing is replaced at the end: a FIFO put there meanwhile stays, and nothing is left beside it.
TEST(OutputFileService, TheLastStepReplacesOnlyARegularFileOrNothing) {
  for (const TempFile temp : {TempFile::Unnamed, TempFile::Named}) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(std::string(temp == TempFile::Named ? "named" : "unnamed") + (existing ? ", existing" : ", new"));
      TempDir dir;
      if (existing) WriteFile("out", "old");
      OutputOptions options;
      options.temp = temp;
      OutputFile file;
      ASSERT_TRUE(file.Open("out", options));
      size_t written = 0;
      ASSERT_TRUE(file.Write(reinterpret_cast<const uint8_t*>("new"), 3, written));
      fs::remove("out");
      ASSERT_EQ(mkfifo("out", 0600), 0);
      EXPECT_FALSE(file.Close(true));
      EXPECT_EQ(file.Failure(), FileFailure::NotRegular);
      EXPECT_TRUE(fs::is_fifo("out"));
      EXPECT_EQ(EntriesIn("."), 1u);
    }
  }
}

}  // namespace
}  // namespace textshow::test
