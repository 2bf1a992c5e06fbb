// The temporaries that a writer makes beside a file before they take its place. Each is named
// for the file, the process that made it and a number that the process counts, so that those
// of a process that ended before it could rename or remove one (killed, or the machine went
// down) can be told apart from those still being written, and removed by a later writer.
#pragma once

#include <string>

namespace win32 {

enum class TemporaryForm {
  AfterName,   // "<name>.~<pid>-<n>"
  BeforeName,  // "~<pid>-<n>.<name>", which keeps the name's extension
};

// The temporary of this process numbered Number for the file at Path, in the folder of Path.
std::string TemporaryPath(const std::string& Path, TemporaryForm Form, unsigned long Number);

// Removes the leftovers beside Path: the files (and symbolic links, never what they point to)
// named exactly as temporaries of the form for Path whose process is gone. A live process's
// temporaries stay, whoever owns it; so do this process's own, except those numbered from OwnNext
// on, which it has not handed out yet: an earlier process with the same id left them. Nothing else
// is touched, and a failure to remove one is no failure of the caller's: the leftover waits for the
// next writer.
void RemoveLeftoverTemporaries(const std::string& Path, TemporaryForm Form, unsigned long OwnNext);

}  // namespace win32
