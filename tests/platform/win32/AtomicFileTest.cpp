/*
 * Tests the win32 file helpers on a POSIX host: MayWriteFile, ReplaceFileContents, ReadWholeFile
 * and ReadFileUpTo, run against files, folders and a FIFO made with chmod, mkfifo and truncate in
 * a scratch folder from PlatformRoot. Outcomes are Windows error codes or a FileRead value.
 * ReplaceFileContents writes a temporary beside the file and renames it over the file. The last
 * two tests use RunStoppedAtRename to catch a writer in a child process between those two steps,
 * then check which leftover temporaries a later write removes.
 */
#include "platform/win32/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/support/PlatformRoot.h"
#include "tests/support/StopAtRename.h"

namespace {

// Lists the names in one folder without recursing. A set makes comparisons ignore order, and its
// sorting is what the killed-writer test relies on to pick out the temporary.
std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename());
  return names;
}

// The error code is dropped, so a failed read shows up only as wrong text in the comparison.
std::string Contents(const std::string& path) {
  std::string contents;
  DWORD error = 0;
  win32::ReadWholeFile(path, contents, error);
  return contents;
}

TEST(AtomicFileTest, WhoMayWrite) {
  PlatformRoot root;
  const std::string dir = root.Scratch();
  std::ofstream(dir + "/writable") << "x";
  std::ofstream(dir + "/readonly") << "x";
  // This read-only file sits in a writable folder, so it is refused because of the file's own
  // mode.
  chmod((dir + "/readonly").c_str(), 0444);
  std::filesystem::create_directory(dir + "/locked");
  std::ofstream(dir + "/locked/inside") << "x";
  // The folder is made 0555 after its file is created. That leaves locked/inside writable by its
  // own mode, yet it is expected to be refused, like any new name in that folder.
  chmod((dir + "/locked").c_str(), 0555);
  std::filesystem::create_directory(dir + "/folder");

  struct Case {
    std::string Path;
    bool MayWrite;
  };
  const Case cases[] = {
      {dir + "/writable", true},     {dir + "/readonly", false},      {dir + "/new", true},
      {dir + "/locked/new", false},  {dir + "/locked/inside", false}, {dir + "/folder", false},
      {dir + "/missing/new", false},
  };
  for (const Case& c : cases) EXPECT_EQ(win32::MayWriteFile(c.Path), c.MayWrite) << c.Path;
}

TEST(AtomicFileTest, ReplaceAndReadBack) {
  PlatformRoot root;
  const std::string file = root.Scratch() + "/data";
  // These are eight bytes holding CR LF, a NUL and 0xFF. The length argument keeps the NUL, so the
  // round trip shows there is no newline translation and no cut at the NUL.
  const std::string bytes("line\r\n\0\xFF", 8);
  ASSERT_EQ(win32::ReplaceFileContents(file, bytes), ERROR_SUCCESS);
  std::string read;
  DWORD error = 0;
  ASSERT_TRUE(win32::ReadWholeFile(file, read, error));
  EXPECT_EQ(read, bytes);

  // A missing name in an existing folder gives ERROR_FILE_NOT_FOUND, while a missing folder gives
  // ERROR_PATH_NOT_FOUND. Reading and replacing both keep this distinction.
  EXPECT_FALSE(win32::ReadWholeFile(root.Scratch() + "/absent", read, error));
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(win32::ReadWholeFile(root.Scratch() + "/no/absent", read, error));
  EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(win32::ReplaceFileContents(root.Scratch() + "/no/file", "x"), ERROR_PATH_NOT_FOUND);
  // Once the file is read-only, the replacement is refused and the old bytes stay, even though the
  // folder is still writable.
  chmod(file.c_str(), 0444);
  EXPECT_EQ(win32::ReplaceFileContents(file, "other"), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(win32::ReadWholeFile(file, read, error));
  EXPECT_EQ(read, bytes);
}

// Only a regular file is read, without waiting for anything, and no more of it than asked.
TEST(AtomicFileTest, ReadsOnlyRegularFilesUpToTheLimit) {
  PlatformRoot root;
  const std::string dir = root.Scratch();
  std::ofstream(dir + "/ten") << "0123456789";
  // Opening a FIFO for reading would block until a writer appears. The case expects NotAFile, so
  // the read must not open it that way.
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0666), 0);
  std::filesystem::create_directory(dir + "/folder");
  std::ofstream(dir + "/sparse") << "x";
  // Grows the one-byte file to 4 GiB (4 << 30) without writing anything. Against a 1 MiB limit it
  // must come back TooLarge rather than being read.
  ASSERT_EQ(truncate((dir + "/sparse").c_str(), off_t{4} << 30), 0);
  const struct {
    std::string Path;
    size_t Limit;
    win32::FileRead Outcome;
    DWORD Error;
  } cases[] = {
      {dir + "/ten", 10, win32::FileRead::Read, ERROR_SUCCESS},
      {dir + "/ten", 9, win32::FileRead::TooLarge, ERROR_NOT_ENOUGH_MEMORY},
      {dir + "/sparse", 1 << 20, win32::FileRead::TooLarge, ERROR_NOT_ENOUGH_MEMORY},
      {dir + "/absent", 10, win32::FileRead::Missing, ERROR_FILE_NOT_FOUND},
      {dir + "/fifo", 10, win32::FileRead::NotAFile, ERROR_ACCESS_DENIED},
      {dir + "/folder", 10, win32::FileRead::NotAFile, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    // Both outputs start with values that no case expects, so each case proves that both are
    // written. The text ends up empty for every outcome except Read.
    std::string read = "left over";
    DWORD error = 0xFFFF;
    EXPECT_EQ(win32::ReadFileUpTo(c.Path, c.Limit, read, error), c.Outcome) << c.Path;
    EXPECT_EQ(error, c.Error) << c.Path;
    EXPECT_EQ(read, c.Outcome == win32::FileRead::Read ? "0123456789" : "") << c.Path;
  }
  // Private profiles read the same way: a FIFO is no file to wait for.
  std::string read;
  DWORD error = 0;
  EXPECT_FALSE(win32::ReadWholeFile(dir + "/fifo", read, error));
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
}

// A writer killed between writing its temporary and renaming it leaves the file as it was and
// the temporary, whole; the next write takes the temporary away.
TEST(AtomicFileTest, TemporaryOfAKilledWriterGoesWithTheNextWrite) {
  PlatformRoot root;
  const std::string folder = root.Scratch();
  const std::string file = folder + "/data";
  ASSERT_EQ(win32::ReplaceFileContents(file, "old"), ERROR_SUCCESS);
  // The child writes "new" and is stopped with SIGKILL at its rename. A pid above 0 means the
  // writer was really caught there.
  const pid_t killed = test_support::RunStoppedAtRename(
      SIGKILL, [&file] { win32::ReplaceFileContents(file, "new"); });
  ASSERT_GT(killed, 0);
  const auto left = Entries(folder);
  ASSERT_EQ(left.size(), 2u);
  // "data" is a prefix of the temporary's name, so it sorts first and the temporary is the last of
  // the two entries.
  const std::string temporary = *left.rbegin();
  // The temporary's name begins with "data.~", then the killed writer's pid and a dash.
  EXPECT_EQ(temporary.rfind("data.~" + std::to_string(killed) + "-", 0), 0u) << temporary;
  EXPECT_EQ(Contents(folder + "/" + temporary), "new");
  EXPECT_EQ(Contents(file), "old");

  // One more write is enough to clear the dead writer's temporary; afterwards the folder holds
  // only the file.
  ASSERT_EQ(win32::ReplaceFileContents(file, "newer"), ERROR_SUCCESS);
  EXPECT_EQ(Entries(folder), std::set<std::string>{"data"});
  EXPECT_EQ(Contents(file), "newer");
}

// A writer that is still alive keeps its temporary, whoever else writes the file meanwhile.
TEST(AtomicFileTest, TemporaryOfALiveWriterStays) {
  PlatformRoot root;
  const std::string folder = root.Scratch();
  const std::string file = folder + "/data";
  const pid_t held = test_support::RunStoppedAtRename(
      SIGSTOP, [&file] { win32::ReplaceFileContents(file, "held"); });
  ASSERT_GT(held, 0);
  // No write has completed yet, so the held writer's temporary is the only entry.
  const std::string temporary = *Entries(folder).begin();
  const DWORD written = win32::ReplaceFileContents(file, "newer");
  // The listing is taken before the kill, so it shows the folder while the holder is still alive.
  // The holder is then killed and reaped with waitpid.
  const auto whileHeld = Entries(folder);
  kill(held, SIGKILL);
  waitpid(held, nullptr, 0);
  EXPECT_EQ(written, ERROR_SUCCESS);
  EXPECT_EQ(whileHeld, (std::set<std::string>{"data", temporary}));
  EXPECT_EQ(Contents(folder + "/" + temporary), "held");

  // With the holder dead, the next write removes its temporary as well.
  ASSERT_EQ(win32::ReplaceFileContents(file, "newest"), ERROR_SUCCESS);
  EXPECT_EQ(Entries(folder), std::set<std::string>{"data"});
}

}  // namespace
