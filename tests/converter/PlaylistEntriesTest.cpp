// A play list's entries: its MPEG lines as written and in order, from a file read as it
// streams (lines across the reads, a text that ends at its first NUL), lines longer than a path
// skipped at no cost of memory, and only from a regular file, refused at once otherwise.
#include "converter/PlaylistEntries.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "platform/classlib/Stream.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::string_literals;
using Entries = std::vector<std::string>;

class PlaylistEntriesTest : public testing::Test {
 protected:
  std::string Write(const std::string& Name, const std::string& Text) {
    const std::string path = folder.File(Name);
    std::ofstream(path, std::ios::binary) << Text;
    return path;
  }
  // The entries, or the message of the refusal.
  static std::string RefusalOf(const std::string& Path) {
    try {
      const Entries entries = PlaylistEntries(Path);
      return "read " + std::to_string(entries.size()) + " entries";
    } catch (const EFOpenError& e) {
      return e.Message();
    }
  }

  TempFolder folder;
};

TEST_F(PlaylistEntriesTest, MpegLinesAsWrittenInTheirOrder) {
  const struct {
    const char* what;
    std::string text;
    Entries entries;
  } cases[] = {
      {"comments, case, blanks, other extensions",
       "#EXTM3U\r\nsong.MP3\r\na.mp3 \r\n\r\nb.ogg\r\nc.mp2\r\n",
       {"c.mp2"}},
      {"CR alone, no end after the last",
       "one.mp3\rtwo.mpg\r/abs/three.mp2",
       {"one.mp3", "two.mpg", "/abs/three.mp2"}},
      {"LF then CR: two line ends", "a.mp3\n\rb.mp3\n", {"a.mp3", "b.mp3"}},
      {"nothing after the NUL", "x.mp3\ny.mp3\0z.mp3\n"s, {"x.mp3", "y.mp3"}},
      {"a NUL first: no text", "\0a.mp3\n"s, {}},
      {"a byte-order mark stays part of the first line",
       "\xEF\xBB\xBF"
       "first.mp3\r\nnext.mp3",
       {"\xEF\xBB\xBF"
        "first.mp3",
        "next.mp3"}},
      {"any other byte stays",
       "with \"quote\".mp3\n\"a.mp3\" \"b.mp3\na&b.mp2\n\tlead.mpg\n\x01\x7f\xff.mp3\n",
       {"with \"quote\".mp3", "\"a.mp3\" \"b.mp3", "a&b.mp2", "\tlead.mpg", "\x01\x7f\xff.mp3"}},
      {"the extension follows the last /",
       "dir.mp3/file\n/.mp3\n.mp2\nmp3\nx.mp3/\n",
       {"/.mp3", ".mp2"}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlaylistEntries(Write("list.m3u", c.text)), c.entries) << c.what;
  }
}

TEST_F(PlaylistEntriesTest, ManyEntriesAllThereInOrderAcrossTheReads) {
  // Lines of every length up to a few hundred bytes, so that line ends, CR LF pairs among
  // them, fall at every place of a read.
  std::string text = "#EXTM3U\r\n";
  Entries expected;
  for (int i = 0; i < 10000; ++i) {
    const std::string entry = "/music/" + std::string(static_cast<size_t>(i % 331), 'a' + i % 26) +
                              std::to_string(i) +
                              (i % 3 == 0   ? ".mp3"
                               : i % 3 == 1 ? ".mp2"
                                            : ".mpg");
    expected.push_back(entry);
    text += "#EXTINF:1," + std::to_string(i) + "\r\n" + entry + (i % 2 ? "\r\n" : "\n");
  }
  const Entries entries = PlaylistEntries(Write("many.m3u", text));
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < entries.size(); ++i) ASSERT_EQ(entries[i], expected[i]) << i;
}

TEST_F(PlaylistEntriesTest, LinesUpToTheLongestPathAreKeptWholeAndLongerOnesSkipped) {
  // PATH_MAX counts the NUL that ends a path. Lines long and short start at and around the
  // edges of the reads (64 KB), so that each is read in two pieces or more.
  const size_t longest = PATH_MAX - 1;
  const std::string first = "a.mp3\n";
  for (const size_t start : {first.size(), size_t{65536 - 2000}, size_t{65536 - 4095}}) {
    for (const size_t length :
         {longest - 1, longest, longest + 1, size_t{70000}, size_t{1} << 20}) {
      SCOPED_TRACE("line of " + std::to_string(length) + " at " + std::to_string(start));
      // A comment line fills the text up to the long line's start.
      std::string comment;
      if (start > first.size()) comment.append("#").append(start - first.size() - 2, 'c') += '\n';
      const std::string line = std::string("/").append(length - 5, 'n').append(".mp3");
      const Entries entries =
          PlaylistEntries(Write("long.m3u", first + comment + line + "\r\nb.mp2\n"));
      const Entries expected =
          length <= longest ? Entries{"a.mp3", line, "b.mp2"} : Entries{"a.mp3", "b.mp2"};
      // Compared whole, told by their lengths.
      std::vector<size_t> lengths;
      for (const std::string& e : entries) lengths.push_back(e.size());
      EXPECT_TRUE(entries == expected) << testing::PrintToString(lengths);
    }
  }
}

// What reading Path adds to the peak of the resident memory, in kB, measured in a child
// process: the child resets its peak to what it holds, reads, and reports the new peak less
// that. Negative when it could not be measured.
long PeakGrowthOfReading(const std::string& Path) {
  int report[2];
  if (pipe(report) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    const auto statusValue = [](const char* Key) {
      char text[4096];
      const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
      const ssize_t got = fd < 0 ? -1 : read(fd, text, sizeof text - 1);
      if (fd >= 0) close(fd);
      if (got <= 0) return -1L;
      text[got] = '\0';
      const char* at = strstr(text, Key);
      return at == nullptr ? -1L : strtol(at + strlen(Key), nullptr, 10);
    };
    long growth = -1;
    const int refs = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (refs >= 0 && write(refs, "5", 1) == 1) {
      const long held = statusValue("VmRSS:");
      bool finished = true;
      try {
        PlaylistEntries(Path);
      } catch (...) {
        finished = false;
      }
      const long peak = statusValue("VmHWM:");
      if (finished && held > 0 && peak > 0) growth = peak - held;
    }
    if (refs >= 0) close(refs);
    const ssize_t sent = write(report[1], &growth, sizeof growth);
    _exit(sent == sizeof growth ? 0 : 1);
  }
  close(report[1]);
  long growth = -1;
  if (child < 0 || read(report[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(report[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return growth;
}

TEST_F(PlaylistEntriesTest, OneHugeLineCostsNoMemoryOfItsSize) {
  // 20 MB in one line that ends as an entry would: no file name, and nothing of it is kept.
  const size_t huge = size_t{20} << 20;
  const std::string path =
      Write("huge.m3u", "a.mp3\n/" + std::string(huge, 'n') + ".mp3\r\nb.mp2\n");
  std::vector<size_t> lengths;
  for (const std::string& e : PlaylistEntries(path)) lengths.push_back(e.size());
  EXPECT_EQ(lengths, (std::vector<size_t>{5, 5}));
  const long growth = PeakGrowthOfReading(path);
  ASSERT_GE(growth, 0) << "the child could not measure its memory";
  // The reads' buffer and a path's length, far below the line's 20 MB.
  EXPECT_LT(growth, 2048) << "kB";
}

TEST_F(PlaylistEntriesTest, SparseFileEndsAtTheHoleItBeginsWith) {
  // Its lines, then 3 GB of nothing: read up to the first NUL only.
  const std::string path = Write("sparse.m3u", "a.mp3\nb.mp3\n");
  ASSERT_EQ(truncate(path.c_str(), 3LL << 30), 0);
  EXPECT_EQ(PlaylistEntries(path), (Entries{"a.mp3", "b.mp3"}));
}

TEST_F(PlaylistEntriesTest, OnlyARegularFileIsReadAndTheRestIsRefusedAtOnce) {
  const std::string fifo = folder.File("fifo.m3u");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string directory = folder.File("folder.m3u");
  std::filesystem::create_directory(directory);
  const std::string device = folder.File("zero.m3u");
  std::filesystem::create_symlink("/dev/zero", device);
  const std::string missing = folder.File("missing.m3u");
  for (const std::string& path : {fifo, directory, device, missing}) {
    SCOPED_TRACE(path);
    auto refusal = std::async(std::launch::async, [&] { return RefusalOf(path); });
    if (refusal.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "still waiting in the open";
      // A writer lets a reader held in its open go.
      close(open(path.c_str(), O_WRONLY | O_NONBLOCK));
    }
    EXPECT_EQ(refusal.get(), "Cannot open file " + path);
  }
}

}  // namespace
