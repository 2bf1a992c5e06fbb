#include "converter/PlaylistEntries.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "converter/PathParts.h"
#include "platform/classlib/Format.h"
#include "platform/classlib/Stream.h"
#include "platform/win32/Files.h"

namespace {

constexpr size_t kChunk = 64 * 1024;

[[noreturn]] void CannotRead(const std::string& FileName) {
  throw EFOpenError(Format("Cannot open file %s", FileName.c_str()));
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : FFd(fd) {}
  ~Descriptor() { ::close(FFd); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return FFd; }

 private:
  int FFd;
};

ssize_t ReadSome(int fd, char* buffer, size_t count) {
  for (;;) {
    const ssize_t done = ::read(fd, buffer, count);
    if (done >= 0 || errno != EINTR) return done;
  }
}

// The line being read. A line longer than any path can be names no file: its bytes are
// dropped as they come, so that one huge line costs no more memory than a short one.
class PendingLine {
 public:
  void Append(const char* bytes, size_t count) {
    if (FTooLong || count == 0) return;
    if (FBytes.size() + count > kLongestPath) {
      FTooLong = true;
      FBytes = std::string();
      return;
    }
    FBytes.append(bytes, count);
  }

  // Ends the line; an entry is added to Entries as written.
  void Finish(std::vector<std::string>& Entries) {
    if (!FTooLong && IsMpegExtension(FileExtension(FBytes))) Entries.push_back(FBytes);
    FBytes.clear();
    FTooLong = false;
  }

  // PATH_MAX counts the terminating NUL.
  static constexpr size_t kLongestPath = PATH_MAX - 1;

 private:
  std::string FBytes;
  bool FTooLong = false;
};

}  // namespace

std::vector<std::string> PlaylistEntries(const std::string& FileName) {
  const int fd = OpenRegularFileForReading(FileName.c_str());
  if (fd < 0) CannotRead(FileName);
  Descriptor file(fd);
  std::vector<std::string> entries;
  PendingLine line;
  std::string chunk(kChunk, '\0');
  for (;;) {
    const ssize_t got = ReadSome(fd, chunk.data(), chunk.size());
    if (got < 0) CannotRead(FileName);
    if (got == 0) break;
    const char* p = chunk.data();
    const char* const end = p + got;
    while (p < end) {
      const char* stop = p;
      while (stop < end && *stop != '\0' && *stop != '\r' && *stop != '\n') ++stop;
      line.Append(p, static_cast<size_t>(stop - p));
      if (stop == end) break;
      // CR and LF each end a line: the empty line that this makes of a CR LF is no entry.
      line.Finish(entries);
      if (*stop == '\0') return entries;
      p = stop + 1;
    }
  }
  line.Finish(entries);
  return entries;
}
