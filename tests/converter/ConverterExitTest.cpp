// The converter's process ends promptly once its main window has closed, idle and after a
// batch, and the close has done all it must first (options written, modules released and their
// files deleted, the output whole). The real program runs offscreen as a process of its own,
// with a small library loaded into it that works its window (CloseWatch.cpp) and notes the
// moment the window is gone.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/PlatformRoot.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Ended {
  bool Exited = false;
  int Status = -1;
  Clock::time_point At;
};

// Starts Program with Extra before the inherited environment and waits for its end, up to a
// minute (then it is killed). The end is seen the moment the process has exited.
Ended RunToItsEnd(const std::string& Program, const std::vector<std::string>& Extra) {
  std::vector<std::string> environment(Extra);
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(Program.c_str()), nullptr};
  Ended ended;
  pid_t process = 0;
  if (posix_spawn(&process, Program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
    return ended;
  const int exitSignal = static_cast<int>(syscall(SYS_pidfd_open, process, 0));
  pollfd watch{exitSignal, POLLIN, 0};
  const bool gone = exitSignal >= 0 && poll(&watch, 1, 60000) == 1;
  ended.At = Clock::now();
  if (!gone) kill(process, SIGKILL);
  if (exitSignal >= 0) close(exitSignal);
  int status = 0;
  if (waitpid(process, &status, 0) == process && gone && WIFEXITED(status)) {
    ended.Exited = true;
    ended.Status = WEXITSTATUS(status);
  }
  return ended;
}

std::vector<std::string> Lines(const std::string& Path) {
  std::ifstream file(Path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

std::string Text(const std::string& Path) {
  std::ifstream file(Path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(ConverterExitTest, ProcessEndsPromptlyOnceItsWindowHasClosed) {
  PlatformRoot root;
  const fs::path scratch = root.Scratch();
  // A copy in a folder of its own: the settings file lies beside the program.
  const fs::path program = scratch / "program" / "Brassel";
  fs::create_directories(program.parent_path());
  fs::copy_file(BRASSEL_CONVERTER_PROGRAM, program);
  const fs::path out = scratch / "out";
  fs::create_directories(out);
  const fs::path music = scratch / "music";
  fs::create_directories(music);
  fs::copy_file(std::string(BRASSEL_VECTORS_DIR) + "/l1-fl1.bit", music / "song.mpg");
  fs::copy_file(std::string(BRASSEL_FIXTURES_DIR) + "/wma/v2-44k-stereo.wma", music / "song.wma");
  const fs::path config = program.parent_path() / "config.ini";
  const fs::path windows = fs::path(root.Root()) / "Windows";
  const std::string report = (scratch / "report.txt").string();
  // The sanitizers' own work at exit (the leak check) is not the program's; the library is
  // loaded ahead of their runtime.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions = std::string(sanitizer != nullptr ? sanitizer : "") +
                                  ":detect_leaks=0:verify_asan_link_order=0";
  // After a batch the module has run a thread of its own, and the WMA module has loaded
  // FFmpeg's libraries, which stay loaded to the end of the process.
  const struct {
    const char* what;
    std::string file;
    int filter;
  } cases[] = {{"idle", "", 0},
               {"after an MPEG batch", (music / "song.mpg").string(), 1},
               {"after a WMA batch", (music / "song.wma").string(), 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(report);
    fs::remove(out / "song.wav");
    std::ofstream(config, std::ios::binary) << "[Options]\r\nOutputDir=" << out.string() << "\r\n";
    const Ended ended = RunToItsEnd(
        program.string(),
        {"QT_QPA_PLATFORM=offscreen", "LD_PRELOAD=" BRASSEL_CLOSE_WATCH,
         "BRASSEL_WATCH_REPORT=" + report, "BRASSEL_WATCH_FILE=" + c.file,
         "BRASSEL_WATCH_FILTER=" + std::to_string(c.filter), "ASAN_OPTIONS=" + asanOptions});
    ASSERT_TRUE(ended.Exited) << "still running after a minute, or ended by a signal";
    EXPECT_EQ(ended.Status, 0);
    std::vector<std::string> lines = Lines(report);
    if (!c.file.empty()) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front(), "converted");
      lines.erase(lines.begin());
    }
    ASSERT_EQ(lines.size(), 2u) << "the window never closed, or the process never finished";
    const Clock::time_point closed{std::chrono::nanoseconds(std::stoll(lines[0]))};
    const Clock::time_point finished{std::chrono::nanoseconds(std::stoll(lines[1]))};
    const auto since = [&](Clock::time_point At) {
      return std::chrono::duration_cast<std::chrono::milliseconds>(At - closed).count();
    };
    // All its own work done, and the process gone. A sanitizer's teardown of its shadow memory
    // comes after the program's end, and is not timed.
    EXPECT_LT(since(finished), 200) << "ms after the window closed, to the program's end";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(since(ended.At), 200) << "ms after the window closed, to the process's end";
#endif
    // The close did its work before the window went.
    const std::string options = Text(config.string());
    EXPECT_NE(options.find("\r\nOutputDir=" + out.string() + "\r\n"), std::string::npos) << options;
    EXPECT_NE(options.find("\r\nInitialDir="), std::string::npos) << options;
    EXPECT_FALSE(fs::exists(windows / "teskdec.dll"));
    EXPECT_FALSE(fs::exists(windows / "teskwma.dll"));
    if (!c.file.empty()) {
      // A WAV file with samples, whose header counts all that follows it.
      const std::string wav = Text((out / "song.wav").string());
      ASSERT_GT(wav.size(), 1000u);
      const auto byte = [&](size_t i) { return static_cast<uint32_t>(uint8_t(wav[i])); };
      EXPECT_EQ(wav.substr(0, 4), "RIFF");
      EXPECT_EQ(byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24, wav.size() - 8);
    }
  }
}

}  // namespace
