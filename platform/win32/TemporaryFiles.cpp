#include "platform/win32/TemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string_view>

namespace win32 {
namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A number as std::to_string writes it: digits only, no sign, no leading zero.
std::optional<unsigned long> Number(std::string_view text) {
  if (text.empty() || text.size() > 19 || (text[0] == '0' && text.size() > 1)) return std::nullopt;
  unsigned long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value;
}

struct Maker {
  pid_t Process;
  unsigned long Number;
};

// The "<pid>-<n>" part of a temporary's name.
std::optional<Maker> MakerOf(std::string_view text) {
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto process = Number(text.substr(0, dash));
  const auto number = Number(text.substr(dash + 1));
  if (!process || !number || *process == 0 || *process > static_cast<unsigned long>(INT_MAX))
    return std::nullopt;
  return Maker{static_cast<pid_t>(*process), *number};
}

// Who made the entry Entry of the folder, when it is named as a temporary for Name.
std::optional<Maker> TemporaryFor(std::string_view entry, const std::string& name,
                                  TemporaryForm form) {
  if (form == TemporaryForm::AfterName) {
    const std::string head = name + ".~";
    if (!entry.starts_with(head)) return std::nullopt;
    return MakerOf(entry.substr(head.size()));
  }
  const std::string tail = "." + name;
  if (!entry.starts_with('~') || !entry.ends_with(tail) || entry.size() <= tail.size() + 1)
    return std::nullopt;
  return MakerOf(entry.substr(1, entry.size() - tail.size() - 1));
}

// Whether the process that made a temporary is gone. Signal 0 only asks: a process of another
// user answers EPERM, and lives.
bool Gone(const Maker& maker, unsigned long ownNext) {
  if (maker.Process == getpid()) return maker.Number >= ownNext;
  return kill(maker.Process, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string TemporaryPath(const std::string& Path, TemporaryForm Form, unsigned long Number) {
  const std::string maker = std::to_string(getpid()) + "-" + std::to_string(Number);
  if (Form == TemporaryForm::AfterName) return Path + ".~" + maker;
  const std::string folder = FolderOf(Path);
  return (folder == "/" ? "" : folder) + "/~" + maker + "." + NameOf(Path);
}

void RemoveLeftoverTemporaries(const std::string& Path, TemporaryForm Form, unsigned long OwnNext) {
  const std::string name = NameOf(Path);
  if (name.empty()) return;
  const int folder = open(FolderOf(Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  DIR* entries = fdopendir(folder);
  if (entries == nullptr) {
    close(folder);
    return;
  }
  while (const dirent* entry = readdir(entries)) {
    const auto maker = TemporaryFor(entry->d_name, name, Form);
    if (!maker) continue;
    // Without AT_REMOVEDIR a folder of that name stays; a link goes itself, never what it
    // points to.
    if (Gone(*maker, OwnNext)) unlinkat(folder, entry->d_name, 0);
  }
  closedir(entries);
}

}  // namespace win32
