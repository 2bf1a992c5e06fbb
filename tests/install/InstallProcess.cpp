/*
 * Lets a test re-run itself alone in a child process: RunInChild, in the parent, links or copies
 * the test program to a chosen path, spawns it with a marker variable and a filter naming the
 * current test, and checks its exit status. In the child, InChild is true and RunInChild returns
 * false, so the body runs there.
 */
#include "tests/install/InstallProcess.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace install_test {
namespace {

// Its presence alone, whatever its value, marks the child.
constexpr const char* kChildVariable = "BRASSEL_INSTALL_TEST_CHILD";

std::string SelfPath() {
  std::error_code error;
  // On failure the error is kept here and an empty path results.
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

int Spawn(const std::string& program, const std::string& filter) {
  std::vector<std::string> environment{std::string(kChildVariable) + "=1"};
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  const std::string filterArgument = "--gtest_filter=" + filter;
  std::vector<char*> argv{const_cast<char*>(program.c_str()),
                          const_cast<char*>(filterArgument.c_str()), nullptr};
  std::vector<char*> envp;
  // envp points into environment's strings, which must outlive posix_spawn.
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
    return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // 128 plus the signal for a killed child, e.g. SIGKILL (9) gives 137; -1 if spawning or waiting
  // fails.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

bool InChild() { return std::getenv(kChildVariable) != nullptr; }

bool RunInChild(const std::string& ProgramPath) {
  if (InChild()) return false;
  std::string program = SelfPath();
  if (!ProgramPath.empty()) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(fs::path(ProgramPath).parent_path(), error);
    // A link is tried first; if it fails, a copy overwriting any file there.
    fs::create_hard_link(program, ProgramPath, error);
    if (error) fs::copy_file(program, ProgramPath, fs::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << error.message();
    program = ProgramPath;
  }
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  const int status = Spawn(program, std::string(info->test_suite_name()) + "." + info->name());
  EXPECT_EQ(status, 0) << "the test failed in its own process";
  return true;
}

std::string MakeScratchFolder() {
  std::string pattern = std::string(BRASSEL_BINARY_DIR) + "/install-test-XXXXXX";
  // mkdtemp fills in the XXXXXX in place, so pattern names the new folder.
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

std::string ReadFileBytes(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& FileName, const std::string& Bytes) {
  std::ofstream(FileName, std::ios::binary) << Bytes;
}

std::set<std::string> Temporaries(const std::string& Folder) {
  std::set<std::string> names;
  std::error_code error;
  // A missing folder sets error and yields an empty set instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(Folder, error))
    if (entry.path().filename().string().find('~') != std::string::npos)
      names.insert(entry.path().filename());
  return names;
}

}  // namespace install_test
