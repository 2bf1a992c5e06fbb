// The main of every test program. The process runs on a machine of its own: a fresh platform
// root, home and XDG folders, so that no test reads or changes the user's, whichever way the
// program is started. A process that a test starts from this program (a death test, a second
// instance) inherits its parent's machine instead of making another.
//
// The program also has a temporary folder of its own inside the one it is given (TMPDIR), for
// every test and every process a test starts. The tests must leave it empty: whatever is left
// there at the end is named, fails the program and is removed, so that the given folder stays
// as it was, however many programs run at once.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "tests/support/PlatformRoot.h"

namespace {

class OwnTemporaryFolder {
 public:
  OwnTemporaryFolder() {
    std::error_code error;
    std::string pattern =
        (std::filesystem::temp_directory_path(error) / "brassel-tests-XXXXXX").string();
    if (error || mkdtemp(pattern.data()) == nullptr) return;  // the tests use the given one
    path_ = pattern;
    // Open to other users, as a system's temporary folder is: a test may switch to one.
    chmod(path_.c_str(), 0755);
    if (const char* given = std::getenv("TMPDIR")) given_ = given;
    setenv("TMPDIR", path_.c_str(), 1);
  }
  OwnTemporaryFolder(const OwnTemporaryFolder&) = delete;
  OwnTemporaryFolder& operator=(const OwnTemporaryFolder&) = delete;

  // Gives TMPDIR back and removes the folder; false when the tests left anything in it.
  bool RemoveEmpty() {
    if (given_)
      setenv("TMPDIR", given_->c_str(), 1);
    else
      unsetenv("TMPDIR");
    if (path_.empty()) return true;
    namespace fs = std::filesystem;
    std::error_code ignored;
    bool empty = true;
    for (const auto& entry : fs::directory_iterator(path_, ignored)) {
      if (empty) std::fprintf(stderr, "Tests left in their temporary folder %s:\n", path_.c_str());
      std::fprintf(stderr, "  %s\n", entry.path().filename().c_str());
      empty = false;
    }
    // A folder left there may have lost its write permissions on the way (never follow a
    // link out of the folder).
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
      if (entry.symlink_status().type() == fs::file_type::directory)
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
    return empty;
  }

 private:
  std::string path_;
  std::optional<std::string> given_;
};

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kMachineVariable = "BRASSEL_TEST_MACHINE";
  std::optional<OwnTemporaryFolder> temporary;
  std::optional<PlatformRoot> machine;
  if (std::getenv(kMachineVariable) == nullptr) {
    temporary.emplace();
    machine.emplace();
    machine->Set(kMachineVariable, machine->Root());
  }
  testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();
  machine.reset();
  if (temporary && !temporary->RemoveEmpty()) status = 1;
  return status;
}
