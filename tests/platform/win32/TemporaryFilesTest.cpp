/*
 * Tests how temporaries are named and cleaned up. TemporaryPath joins the file's name with "~",
 * this process's id, a dash and a number, placed either after the name or before it.
 * RemoveLeftoverTemporaries deletes, from the file's folder, only entries that match that form
 * exactly for a process that has ended. The removal tests fill a scratch folder from tables of
 * names marked to go or stay, run one removal, and compare what is left.
 */
#include "platform/win32/TemporaryFiles.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/support/PlatformRoot.h"

namespace {

namespace fs = std::filesystem;
using win32::TemporaryForm;

// The id of a process that has ended and been reaped.
pid_t EndedProcess() {
  // The child exits at once and is reaped, so its id should no longer name a live process.
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

TEST(TemporaryFilesTest, NamesCarryTheFileTheProcessAndTheNumber) {
  const std::string pid = std::to_string(getpid());
  // The number follows the id and a dash: 7 gives "machine.hive.~<pid>-7".
  EXPECT_EQ(win32::TemporaryPath("/r/machine.hive", TemporaryForm::AfterName, 7),
            "/r/machine.hive.~" + pid + "-7");
  EXPECT_EQ(win32::TemporaryPath("/r/Brassel 1.2/Brassel.exe", TemporaryForm::BeforeName, 0),
            "/r/Brassel 1.2/~" + pid + "-0.Brassel.exe");
  EXPECT_EQ(win32::TemporaryPath("/setup.log", TemporaryForm::BeforeName, 3),
            "/~" + pid + "-3.setup.log");
}

// Only what is named exactly as a temporary for the file, by a process that is gone, goes:
// never a live process's, never this process's own that it may still be writing, never
// anything named otherwise, never a folder, never what a link points to.
TEST(TemporaryFilesTest, OnlyLeftoversOfEndedProcessesGo) {
  PlatformRoot root;
  const std::string folder = root.Scratch();
  const std::string ended = std::to_string(EndedProcess());
  // kill with signal 0 only checks whether the id exists; a nonzero result confirms that the child
  // is gone.
  ASSERT_NE(kill(std::stoi(ended), 0), 0);
  // The parent stays alive for the whole test.
  const std::string live = std::to_string(getppid());
  const std::string own = std::to_string(getpid());
  const struct {
    std::string Name;
    bool Goes;
  } afterName[] = {
      {"machine.hive.~" + ended + "-0", true},
      {"machine.hive.~" + ended + "-4294967296", true},
      {"machine.hive.~" + own + "-5", true},  // a number not yet handed out
      {"machine.hive.~" + own + "-4", false},
      {"machine.hive.~" + live + "-0", false},
      {"machine.hive.~1-0", false},
      {"machine.hive.~0-0", false},
      {"machine.hive.~0" + ended + "-0", false},
      {"machine.hive.~" + ended + "-00", false},
      {"machine.hive.~" + ended + "-01", false},
      {"machine.hive.~" + ended + "-", false},
      {"machine.hive.~-0", false},
      {"machine.hive.~" + ended, false},
      {"machine.hive.~" + ended + "-0-0", false},
      {"machine.hive.~+" + ended + "-0", false},
      {"machine.hive.~" + ended + "-0.bad", false},
      {"machine.hive.~" + ended + "-0~", false},
      {"machine.hive.~99999999999-0", false},
      {"machine.hive~" + ended + "-0", false},
      {"machine.hive.bad", false},
      {"xmachine.hive.~" + ended + "-0", false},
      {"user.hive.~" + ended + "-0", false},
      {"~" + ended + "-0.machine.hive", false},
      {"machine.hive", false},
  };
  for (const auto& c : afterName) std::ofstream(folder + "/" + c.Name) << "x";
  // A folder with a matching name must stay.
  fs::create_directory(folder + "/machine.hive.~" + ended + "-1");
  std::ofstream(folder + "/pointed to") << "kept";
  // A matching symlink must go as a link, leaving the file it points to.
  fs::create_symlink(folder + "/pointed to", folder + "/machine.hive.~" + ended + "-2");

  // With 5 as this process's next number, its own temporary numbered 5 goes because it was never
  // handed out, and 4 stays because it may still be written.
  win32::RemoveLeftoverTemporaries(folder + "/machine.hive", TemporaryForm::AfterName, 5);
  const auto left = Entries(folder);
  for (const auto& c : afterName) EXPECT_EQ(left.count(c.Name), c.Goes ? 0u : 1u) << c.Name;
  EXPECT_TRUE(fs::is_directory(folder + "/machine.hive.~" + ended + "-1"));
  // symlink_status looks at the link itself, not at its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/machine.hive.~" + ended + "-2")));
  std::string kept;
  std::ifstream(folder + "/pointed to") >> kept;
  EXPECT_EQ(kept, "kept");
}

TEST(TemporaryFilesTest, BeforeTheNameOnlyTheFilesOwnGo) {
  PlatformRoot root;
  const std::string folder = root.Scratch();
  const std::string ended = std::to_string(EndedProcess());
  const std::string live = std::to_string(getppid());
  const struct {
    std::string Name;
    bool Goes;
  } beforeName[] = {
      {"~" + ended + "-0.Brassel.exe", true},
      {"~" + ended + "-12.Brassel.exe", true},
      {"~" + live + "-0.Brassel.exe", false},
      {"~" + ended + "-0.Uninstall.exe", false},
      {"~" + ended + "-0.Brassel.exe.part", false},
      {"~" + ended + "-0Brassel.exe", false},
      {"~" + ended + "-0..Brassel.exe", false},
      {"~~" + ended + "-0.Brassel.exe", false},
      {ended + "-0.Brassel.exe", false},
      {"~" + ended + ".Brassel.exe", false},
      {"Brassel.exe.~" + ended + "-0", false},
      {"~.Brassel.exe", false},
      {"Brassel.exe", false},
  };
  for (const auto& c : beforeName) std::ofstream(folder + "/" + c.Name) << "x";
  // Only "~<ended id>-<number>." followed exactly by "Brassel.exe" may go, whatever the number.
  win32::RemoveLeftoverTemporaries(folder + "/Brassel.exe", TemporaryForm::BeforeName, 0);
  const auto left = Entries(folder);
  for (const auto& c : beforeName) EXPECT_EQ(left.count(c.Name), c.Goes ? 0u : 1u) << c.Name;
}

}  // namespace
