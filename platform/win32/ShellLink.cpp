/*
 * Provides a shell link object with the IShellLinkA and IPersistFile interfaces, backed by the
 * shell link binary file format. The object keeps one LinkData: its setters change that data and
 * mark it dirty, and its getters copy it out. Load reads the whole file, parses it with Reader
 * into a fresh LinkData and keeps the result only when parsing succeeds. Save turns the data into
 * bytes with Writer, writes them to a temporary file and moves that file over the target. A static
 * initializer registers the CreateShellLink factory when the program starts.
 */
#include "platform/win32/ShellLink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/CodePage.h"
#include "platform/win32/TemporaryFiles.h"

// QueryInterface compares requests against these ids. The class id is also written right after the
// header size, and Parse refuses any file that carries a different one there.
const CLSID CLSID_ShellLink = {
    0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellLinkA = {
    0x000214EE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersist = {
    0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersistFile = {
    0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// The binary format's constants.
constexpr DWORD kHeaderSize = 0x4C;
// Bits of the header's link-flags word. Each optional part appears only when its bit is set, and
// Serialize and Parse both handle the parts in the same order.
constexpr DWORD HasLinkTargetIDList = 0x00000001;
constexpr DWORD HasLinkInfo = 0x00000002;
constexpr DWORD HasName = 0x00000004;
constexpr DWORD HasRelativePath = 0x00000008;
constexpr DWORD HasWorkingDir = 0x00000010;
constexpr DWORD HasArguments = 0x00000020;
constexpr DWORD HasIconLocation = 0x00000040;
constexpr DWORD IsUnicode = 0x00000080;
// Link-information flag. Without it, ParseLinkInfo succeeds but leaves the path as it was.
constexpr DWORD VolumeIDAndLocalBasePath = 0x00000001;
// Size of the link-information header without the two Unicode offsets, which ParseLinkInfo reads
// only when the header is at least 0x24.
constexpr DWORD kLinkInfoHeaderSize = 0x1C;
constexpr DWORD kDriveFixed = 3;
// SetPath gives this attribute to any target that is not a directory.
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
// Anything larger is not a link; the cap keeps a wrong file from being read whole.
constexpr DWORD kMaxLinkFileSize = 1u << 20;

// The A-suffixed file calls take narrow names, so the UTF-16 name is converted to UTF-8.
std::string WideFileName(LPCOLESTR name) { return win32::Utf16ToUtf8(name); }

// Copies into a caller's buffer of cch bytes: at most cch - 1 of them, always terminated.
HRESULT CopyOut(const std::string& text, LPSTR buffer, int cch) {
  // A null buffer is an error, but a zero or negative size writes nothing and still reports
  // success.
  if (buffer == nullptr) return E_POINTER;
  if (cch <= 0) return S_OK;
  // Example: with "abcdef" and cch 4, "abc" is copied and a NUL goes at index 3.
  const size_t count = std::min(text.size(), static_cast<size_t>(cch) - 1);
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return S_OK;
}

// FILETIME counts 100 ns steps from 1601-01-01.
FILETIME ToFileTime(const struct timespec& time) {
  // Worked example: tv_sec 1 and tv_nsec 500 give kEpochDifference + 10000000 + 5 ticks. Any
  // nanoseconds below 100 are dropped.
  constexpr uint64_t kEpochDifference = 116444736000000000ull;
  const uint64_t ticks = kEpochDifference + static_cast<uint64_t>(time.tv_sec) * 10000000ull +
                         static_cast<uint64_t>(time.tv_nsec) / 100;
  // The 64-bit tick count is split into its low and high DWORD halves.
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Everything one link holds. Serialize writes it, Parse fills it, and the attributes, times and
// size describe the target as the loaded file recorded it or as SetPath last found it.
struct LinkData {
  std::string path;
  std::string description;
  std::string relativePath;
  std::string workingDirectory;
  std::string arguments;
  std::string iconLocation;
  WORD hotKey = 0;
  int showCmd = 1;  // SW_SHOWNORMAL, the shell's default for a new link
  int iconIndex = 0;
  DWORD fileAttributes = 0;
  FILETIME creationTime{};
  FILETIME accessTime{};
  FILETIME writeTime{};
  DWORD fileSize = 0;
};

// Appends little-endian fields to a growing byte vector. For example, U32(0x12345678) appends 78
// 56 34 12.
class Writer {
 public:
  void U16(uint32_t value) {
    bytes_.push_back(static_cast<uint8_t>(value));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
  }
  void U32(uint32_t value) {
    U16(value & 0xFFFF);
    U16(value >> 16);
  }
  // The first three GUID fields are written little-endian, and Data4's eight bytes are written in
  // order.
  void Guid(const GUID& guid) {
    U32(guid.Data1);
    U16(guid.Data2);
    U16(guid.Data3);
    for (uint8_t byte : guid.Data4) bytes_.push_back(byte);
  }
  void Time(const FILETIME& time) {
    U32(time.dwLowDateTime);
    U32(time.dwHighDateTime);
  }
  void Bytes(const std::string& text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  void ZeroTerminated(const std::string& text) {
    Bytes(text);
    bytes_.push_back(0);
  }
  // A string-data entry: its count of UTF-16 units, then the units without a terminator.
  void CountedUnicode(const std::string& text) {
    std::u16string wide = win32::Utf8ToUtf16(text);
    // The count is a 16-bit field, so a longer text is cut to 0xFFFF units.
    if (wide.size() > 0xFFFF) wide.resize(0xFFFF);
    U16(static_cast<uint32_t>(wide.size()));
    for (char16_t unit : wide) U16(unit);
  }
  // Returns a reference, so Serialize can move the bytes out instead of copying them.
  std::vector<uint8_t>& Data() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads within its bytes only; any read past the end marks it failed.
class Reader {
 public:
  // The end is clamped to the data's size, so a range given past the bytes cannot be read beyond
  // them.
  Reader(const std::vector<uint8_t>& bytes, size_t begin, size_t end)
      : bytes_(bytes), pos_(begin), end_(std::min(end, bytes.size())) {}
  bool Ok() const { return ok_; }
  size_t Pos() const { return pos_; }
  uint32_t U16() {
    if (!Need(2)) return 0;
    // The operands are promoted to int before the shift, so the high byte is not lost.
    uint32_t value = bytes_[pos_] | bytes_[pos_ + 1] << 8;
    pos_ += 2;
    return value;
  }
  uint32_t U32() {
    uint32_t low = U16();
    // The low half is read in its own statement because C++ does not fix the order in which the
    // two calls in one expression run.
    return low | U16() << 16;
  }
  GUID Guid() {
    GUID guid{};
    guid.Data1 = U32();
    guid.Data2 = static_cast<uint16_t>(U16());
    guid.Data3 = static_cast<uint16_t>(U16());
    // Each Data4 byte is checked on its own and becomes zero once the reader has failed.
    for (uint8_t& byte : guid.Data4) byte = Need(1) ? bytes_[pos_++] : 0;
    return guid;
  }
  FILETIME Time() {
    FILETIME time;
    time.dwLowDateTime = U32();
    time.dwHighDateTime = U32();
    return time;
  }
  // Skipping past the end leaves the position where it is and marks the reader failed.
  void Skip(size_t count) {
    if (Need(count)) pos_ += count;
  }
  // The count is in characters. A single-byte text stops at its first NUL, so the bytes 'a', 0,
  // 'b' with count 3 give "a", and wide text is cut the same way.
  std::string CountedString(bool unicode) {
    const size_t count = U16();
    if (!unicode) {
      if (!Need(count)) return "";
      std::string text(bytes_.begin() + pos_, bytes_.begin() + pos_ + count);
      pos_ += count;
      return text.substr(0, std::strlen(text.c_str()));
    }
    // The whole run is checked up front, so none of the loop's U16 calls can fail partway.
    if (!Need(count * 2)) return "";
    std::u16string wide;
    for (size_t i = 0; i < count; ++i) wide.push_back(static_cast<char16_t>(U16()));
    return win32::Utf16ToUtf8(std::u16string_view(wide).substr(0, wide.find(u'\0')));
  }
  // A NUL-terminated single-byte string starting at offset, within this reader's range.
  std::string ZeroTerminatedAt(size_t offset) const {
    std::string text;
    for (size_t i = offset; i < end_; ++i) {
      if (bytes_[i] == 0) return text;
      text.push_back(static_cast<char>(bytes_[i]));
    }
    return "";
  }
  std::string ZeroTerminatedWideAt(size_t offset) const {
    std::u16string wide;
    // The condition i + 1 < end_ keeps a lone final byte from being read as half of a unit.
    for (size_t i = offset; i + 1 < end_; i += 2) {
      const char16_t unit = static_cast<char16_t>(bytes_[i] | bytes_[i + 1] << 8);
      if (unit == 0) return win32::Utf16ToUtf8(wide);
      wide.push_back(unit);
    }
    return "";
  }

 private:
  // Failure is sticky: once ok_ is false, every later read fails. Comparing against end_ - pos_
  // avoids the overflow that computing pos_ + count could cause.
  bool Need(size_t count) {
    if (ok_ && count <= end_ - pos_) return true;
    ok_ = false;
    return false;
  }
  const std::vector<uint8_t>& bytes_;
  size_t pos_;
  size_t end_;
  bool ok_ = true;
};

// A part is flagged only when its field is non-empty, strings are always written in UTF-16, and no
// ID list is written. An empty path therefore produces no link information at all.
std::vector<uint8_t> Serialize(const LinkData& link) {
  DWORD flags = IsUnicode;
  if (!link.path.empty()) flags |= HasLinkInfo;
  if (!link.description.empty()) flags |= HasName;
  if (!link.relativePath.empty()) flags |= HasRelativePath;
  if (!link.workingDirectory.empty()) flags |= HasWorkingDir;
  if (!link.arguments.empty()) flags |= HasArguments;
  if (!link.iconLocation.empty()) flags |= HasIconLocation;

  Writer out;
  // The header fields add up to 4+16+4+4+24+4+4+4+2+2+4+4 = 76 bytes, which matches kHeaderSize
  // (0x4C).
  out.U32(kHeaderSize);
  out.Guid(CLSID_ShellLink);
  out.U32(flags);
  out.U32(link.fileAttributes);
  out.Time(link.creationTime);
  out.Time(link.accessTime);
  out.Time(link.writeTime);
  out.U32(link.fileSize);
  out.U32(static_cast<uint32_t>(link.iconIndex));
  out.U32(static_cast<uint32_t>(link.showCmd));
  out.U16(link.hotKey);
  // This reserved word and the next two U32 zeros make up the 10 bytes that Parse skips.
  out.U16(0);  // reserved
  out.U32(0);
  out.U32(0);

  if (flags & HasLinkInfo) {
    // One volume (a fixed drive without serial number or label), the local base path and an
    // empty common path suffix.
    constexpr DWORD kVolumeIDSize = 0x10 + 1;
    // Worked example for a 4-byte path "C:\a": the volume starts at 0x1C, the base at 0x1C + 0x11
    // = 0x2D, the suffix at 0x2D + 5 = 0x32, and the size is 0x33.
    const DWORD volumeOffset = kLinkInfoHeaderSize;
    const DWORD baseOffset = volumeOffset + kVolumeIDSize;
    const DWORD suffixOffset = baseOffset + static_cast<DWORD>(link.path.size()) + 1;
    const DWORD infoSize = suffixOffset + 1;
    out.U32(infoSize);
    out.U32(kLinkInfoHeaderSize);
    out.U32(VolumeIDAndLocalBasePath);
    out.U32(volumeOffset);
    out.U32(baseOffset);
    out.U32(0);  // no network location
    out.U32(suffixOffset);
    out.U32(kVolumeIDSize);
    out.U32(kDriveFixed);
    out.U32(0);     // serial number
    out.U32(0x10);  // label offset: the label follows the four fields
    // Writes the empty volume label, then the NUL-terminated base path, then the empty common
    // suffix, in that order to match the offsets above.
    out.ZeroTerminated("");
    out.ZeroTerminated(link.path);
    out.ZeroTerminated("");
  }
  if (flags & HasName) out.CountedUnicode(link.description);
  if (flags & HasRelativePath) out.CountedUnicode(link.relativePath);
  if (flags & HasWorkingDir) out.CountedUnicode(link.workingDirectory);
  if (flags & HasArguments) out.CountedUnicode(link.arguments);
  if (flags & HasIconLocation) out.CountedUnicode(link.iconLocation);
  // A zero-sized block ends the file, since no extra data blocks follow.
  out.U32(0);  // terminal block: no extra data
  // The Writer is local, so its buffer is moved out rather than copied.
  return std::move(out.Data());
}

// The local path of a link-information structure that starts at begin.
bool ParseLinkInfo(const std::vector<uint8_t>& bytes, size_t begin, size_t size,
                   std::string& path) {
  // The reader is limited to this structure, so offsets that point outside it read nothing.
  Reader info(bytes, begin, begin + size);
  info.Skip(4);  // the size, known already
  const DWORD headerSize = info.U32();
  const DWORD flags = info.U32();
  info.U32();  // volume ID offset
  const DWORD baseOffset = info.U32();
  info.U32();  // network location offset
  const DWORD suffixOffset = info.U32();
  DWORD baseOffsetUnicode = 0, suffixOffsetUnicode = 0;
  // The Unicode base and suffix offsets exist only in headers of at least 0x24 bytes.
  if (headerSize >= 0x24) {
    baseOffsetUnicode = info.U32();
    suffixOffsetUnicode = info.U32();
  }
  // The checks come after the reads because a failed read is remembered. A header claiming to be
  // larger than the structure is rejected.
  if (!info.Ok() || headerSize < kLinkInfoHeaderSize || headerSize > size) return false;
  if ((flags & VolumeIDAndLocalBasePath) == 0) return true;  // a network target: no local path
  // Both single-byte offsets must fall inside the structure, even when the Unicode ones will be
  // used.
  if (baseOffset >= size || suffixOffset >= size) return false;
  // The Unicode form wins when present and in range, and the path is the base followed by the
  // suffix. For example, base "C:\dir\" plus suffix "file" gives "C:\dir\file".
  if (baseOffsetUnicode != 0 && baseOffsetUnicode < size) {
    path = info.ZeroTerminatedWideAt(begin + baseOffsetUnicode);
    if (suffixOffsetUnicode != 0 && suffixOffsetUnicode < size)
      path += info.ZeroTerminatedWideAt(begin + suffixOffsetUnicode);
  } else {
    // The single-byte strings are copied byte for byte, with no code page conversion.
    path = info.ZeroTerminatedAt(begin + baseOffset) + info.ZeroTerminatedAt(begin + suffixOffset);
  }
  return true;
}

// Fields are stored as they are read, so the caller keeps link only when this returns true; Load
// parses into a local for that reason.
bool Parse(const std::vector<uint8_t>& bytes, LinkData& link) {
  Reader in(bytes, 0, bytes.size());
  // The file must begin with the exact header size and the shell link class id.
  if (in.U32() != kHeaderSize || !(in.Guid() == CLSID_ShellLink)) return false;
  const DWORD flags = in.U32();
  link.fileAttributes = in.U32();
  link.creationTime = in.Time();
  link.accessTime = in.Time();
  link.writeTime = in.Time();
  link.fileSize = in.U32();
  link.iconIndex = static_cast<int>(in.U32());
  link.showCmd = static_cast<int>(in.U32());
  link.hotKey = static_cast<WORD>(in.U16());
  // Skips the 2 reserved bytes and the two 4-byte reserved fields after the hot key.
  in.Skip(10);
  if (!in.Ok()) return false;
  // The ID list is a 16-bit size followed by that many bytes. It is skipped whole and never kept.
  if (flags & HasLinkTargetIDList) in.Skip(in.U16());
  if (flags & HasLinkInfo) {
    const size_t begin = in.Pos();
    const DWORD size = in.U32();
    // begin is at most bytes.size() because the reads so far succeeded, so the subtraction cannot
    // wrap. The size must fit in what remains.
    if (!in.Ok() || size < kLinkInfoHeaderSize || size > bytes.size() - begin) return false;
    if (!ParseLinkInfo(bytes, begin, size, link.path)) return false;
    // Four bytes of the structure, its size field, have already been consumed.
    in.Skip(size - 4);
  }
  // The Unicode flag decides whether each count is in bytes or in UTF-16 units.
  const bool unicode = flags & IsUnicode;
  if (flags & HasName) link.description = in.CountedString(unicode);
  if (flags & HasRelativePath) link.relativePath = in.CountedString(unicode);
  if (flags & HasWorkingDir) link.workingDirectory = in.CountedString(unicode);
  if (flags & HasArguments) link.arguments = in.CountedString(unicode);
  if (flags & HasIconLocation) link.iconLocation = in.CountedString(unicode);
  // Extra data blocks may follow; nothing here uses them.
  return in.Ok();
}

// A zero error code would become a success HRESULT, so E_FAIL stands in to keep the result a
// failure.
HRESULT LastFileError() {
  const DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

// The file is read whole, and bytes is resized to its size.
HRESULT ReadWholeFile(const std::string& name, std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastFileError();
  // The high word of the size is not requested. Anything over kMaxLinkFileSize, or an error,
  // returns E_FAIL.
  const DWORD size = GetFileSize(file, nullptr);
  HRESULT result = S_OK;
  if (size == INVALID_FILE_SIZE || size > kMaxLinkFileSize) {
    result = E_FAIL;
  } else {
    bytes.resize(size);
    DWORD read = 0;
    // A short read counts as failure. An empty file reads nothing and succeeds, and Parse then
    // rejects it.
    if (size > 0 && (!ReadFile(file, bytes.data(), size, &read, nullptr) || read != size))
      result = E_FAIL;
  }
  CloseHandle(file);
  return result;
}

// The link file is made anew beside its place and then takes it, so a link or any other file
// already standing there is replaced, never written through, and a failure leaves what stood
// there as it was. What interrupted saves left beside it goes first.
HRESULT WriteWholeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  // One counter is shared by every object in the process, so each save takes a different temporary
  // name. The load comes before this save takes its number.
  static std::atomic<unsigned> counter{0};
  win32::RemoveLeftoverTemporaries(name, win32::TemporaryForm::AfterName, counter.load());
  const std::string temporary =
      win32::TemporaryPath(name, win32::TemporaryForm::AfterName, counter.fetch_add(1));
  // CREATE_NEW fails if the temporary already exists instead of overwriting it.
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastFileError();
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  HRESULT result = !ok ? LastFileError() : written != bytes.size() ? E_FAIL : S_OK;
  // The data is flushed before the rename, so the file that replaces the old one already holds its
  // full contents.
  if (SUCCEEDED(result) && !FlushFileBuffers(file)) result = LastFileError();
  CloseHandle(file);
  if (SUCCEEDED(result) && !MoveFileExA(temporary.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING))
    result = LastFileError();
  // The temporary is removed after any failure, including a failed move.
  if (FAILED(result)) DeleteFileA(temporary.c_str());
  return result;
}

// Both interfaces share one reference count, one LinkData, the remembered file name and the dirty
// flag.
class ShellLinkObject final : public IShellLinkA, public IPersistFile {
 public:
  HRESULT WINAPI QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // IUnknown is always answered with the IShellLinkA pointer, so identity comparisons between
    // interface pointers agree.
    if (riid == IID_IUnknown || riid == IID_IShellLinkA) {
      *object = static_cast<IShellLinkA*>(this);
    } else if (riid == IID_IPersist || riid == IID_IPersistFile) {
      *object = static_cast<IPersistFile*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  // The count is atomic, and Release deletes the object when it reaches zero.
  ULONG WINAPI AddRef() override { return ++references_; }
  ULONG WINAPI Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IShellLinkA
  HRESULT WINAPI GetPath(LPSTR pszFile, int cch, WIN32_FIND_DATAA* pfd, DWORD) override {
    if (pfd != nullptr) {
      std::memset(pfd, 0, sizeof *pfd);
      pfd->dwFileAttributes = link_.fileAttributes;
      pfd->ftCreationTime = link_.creationTime;
      pfd->ftLastAccessTime = link_.accessTime;
      pfd->ftLastWriteTime = link_.writeTime;
      pfd->nFileSizeLow = link_.fileSize;
      // When the path has no '/', find_last_of returns npos, npos + 1 wraps to 0, and the whole
      // path becomes the name.
      const std::string name = link_.path.substr(link_.path.find_last_of('/') + 1);
      CopyOut(name, pfd->cFileName, MAX_PATH);
    }
    // Shorter and network forms of a path do not exist here: every flag gives the path.
    const HRESULT result = CopyOut(link_.path, pszFile, cch);
    // An empty path is reported with S_FALSE after an empty string is copied out.
    return FAILED(result) ? result : link_.path.empty() ? S_FALSE : S_OK;
  }
  // ID lists are not supported. The out pointer is cleared so the caller does not read garbage.
  HRESULT WINAPI GetIDList(LPITEMIDLIST* ppidl) override {
    if (ppidl != nullptr) *ppidl = nullptr;
    return E_NOTIMPL;
  }
  HRESULT WINAPI SetIDList(LPCITEMIDLIST) override { return E_NOTIMPL; }
  HRESULT WINAPI GetDescription(LPSTR pszName, int cch) override {
    return CopyOut(link_.description, pszName, cch);
  }
  HRESULT WINAPI SetDescription(LPCSTR pszName) override {
    return SetText(link_.description, pszName);
  }
  HRESULT WINAPI GetWorkingDirectory(LPSTR pszDir, int cch) override {
    return CopyOut(link_.workingDirectory, pszDir, cch);
  }
  HRESULT WINAPI SetWorkingDirectory(LPCSTR pszDir) override {
    return SetText(link_.workingDirectory, pszDir);
  }
  HRESULT WINAPI GetArguments(LPSTR pszArgs, int cch) override {
    return CopyOut(link_.arguments, pszArgs, cch);
  }
  HRESULT WINAPI SetArguments(LPCSTR pszArgs) override { return SetText(link_.arguments, pszArgs); }
  HRESULT WINAPI GetHotkey(WORD* pwHotkey) override {
    if (pwHotkey == nullptr) return E_POINTER;
    *pwHotkey = link_.hotKey;
    return S_OK;
  }
  HRESULT WINAPI SetHotkey(WORD wHotkey) override {
    link_.hotKey = wHotkey;
    dirty_ = true;
    return S_OK;
  }
  HRESULT WINAPI GetShowCmd(int* piShowCmd) override {
    if (piShowCmd == nullptr) return E_POINTER;
    *piShowCmd = link_.showCmd;
    return S_OK;
  }
  HRESULT WINAPI SetShowCmd(int iShowCmd) override {
    link_.showCmd = iShowCmd;
    dirty_ = true;
    return S_OK;
  }
  HRESULT WINAPI GetIconLocation(LPSTR pszIconPath, int cch, int* piIcon) override {
    // The icon index pointer is required; the path is then copied with CopyOut's rules.
    if (piIcon == nullptr) return E_POINTER;
    *piIcon = link_.iconIndex;
    return CopyOut(link_.iconLocation, pszIconPath, cch);
  }
  HRESULT WINAPI SetIconLocation(LPCSTR pszIconPath, int iIcon) override {
    link_.iconIndex = iIcon;
    return SetText(link_.iconLocation, pszIconPath);
  }
  HRESULT WINAPI SetRelativePath(LPCSTR pszPathRel, DWORD) override {
    return SetText(link_.relativePath, pszPathRel);
  }
  // Only checks whether the target exists: S_FALSE if it is missing, and S_OK without a check for
  // an empty path.
  HRESULT WINAPI Resolve(HWND, DWORD) override {
    if (link_.path.empty()) return S_OK;
    struct stat status;
    return stat(link_.path.c_str(), &status) == 0 ? S_OK : S_FALSE;
  }
  // The target's metadata is cleared first, so a path that does not exist, or an empty one, leaves
  // zeros.
  HRESULT WINAPI SetPath(LPCSTR pszFile) override {
    if (pszFile == nullptr) return E_INVALIDARG;
    link_.path = pszFile;
    link_.fileAttributes = 0;
    link_.creationTime = link_.accessTime = link_.writeTime = FILETIME{};
    link_.fileSize = 0;
    struct stat status;
    if (!link_.path.empty() && stat(link_.path.c_str(), &status) == 0) {
      // Only the directory distinction is kept. Every other kind of file is marked as archive.
      link_.fileAttributes =
          S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
      // POSIX keeps no creation time; the last status change stands in for it.
      link_.creationTime = ToFileTime(status.st_ctim);
      link_.accessTime = ToFileTime(status.st_atim);
      link_.writeTime = ToFileTime(status.st_mtim);
      // The size is cut to 32 bits.
      link_.fileSize = static_cast<DWORD>(status.st_size);
    }
    dirty_ = true;
    return S_OK;
  }

  // IPersist, IPersistFile
  HRESULT WINAPI GetClassID(CLSID* pClassID) override {
    if (pClassID == nullptr) return E_POINTER;
    *pClassID = CLSID_ShellLink;
    return S_OK;
  }
  // Setters set the flag, and Load or a remembered Save clears it.
  HRESULT WINAPI IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HRESULT WINAPI Load(LPCOLESTR pszFileName, DWORD) override {
    if (pszFileName == nullptr) return E_INVALIDARG;
    const std::string name = WideFileName(pszFileName);
    std::vector<uint8_t> bytes;
    // A failed read returns before anything in the object changes.
    if (HRESULT result = ReadWholeFile(name, bytes); FAILED(result)) return result;
    LinkData link;
    // The file is parsed into a local, so a bad file leaves the current link untouched.
    if (!Parse(bytes, link)) return E_FAIL;
    link_ = std::move(link);
    currentFile_ = name;
    dirty_ = false;
    return S_OK;
  }
  HRESULT WINAPI Save(LPCOLESTR pszFileName, BOOL fRemember) override {
    // A null name saves to the remembered file, and with neither one the call fails.
    if (pszFileName == nullptr && currentFile_.empty()) return E_INVALIDARG;
    const std::string name = pszFileName != nullptr ? WideFileName(pszFileName) : currentFile_;
    if (HRESULT result = WriteWholeFile(name, Serialize(link_)); FAILED(result)) return result;
    // A save to another name without fRemember leaves the remembered file and the dirty flag as
    // they were.
    if (pszFileName == nullptr || fRemember) {
      currentFile_ = name;
      dirty_ = false;
    }
    return S_OK;
  }
  // Save has already written and moved the file, so there is nothing left to finish.
  HRESULT WINAPI SaveCompleted(LPCOLESTR) override { return S_OK; }
  HRESULT WINAPI GetCurFile(LPOLESTR* ppszFileName) override {
    if (ppszFileName != nullptr) *ppszFileName = nullptr;
    return E_NOTIMPL;
  }

 private:
  // A null text fails with the field unchanged and the dirty flag not set.
  HRESULT SetText(std::string& field, LPCSTR text) {
    if (text == nullptr) return E_INVALIDARG;
    field = text;
    dirty_ = true;
    return S_OK;
  }

  // Starts at zero, and CreateShellLink takes the first reference.
  std::atomic<ULONG> references_{0};
  LinkData link_;
  std::string currentFile_;
  bool dirty_ = false;
};

// The AddRef keeps the object alive through QueryInterface, moving the count from 1 to 2 on
// success, and Release then leaves 1 with the caller. On failure, Release brings the count from 1
// to 0 and deletes the object.
HRESULT CreateShellLink(REFIID riid, void** object) {
  auto* link = new ShellLinkObject;
  link->AddRef();
  const HRESULT result = link->QueryInterface(riid, object);
  link->Release();
  return result;
}

// Enters the class into CoCreateInstance's table when the program starts.
const bool registered = [] {
  RegisterComClass(CLSID_ShellLink, CreateShellLink);
  return true;
}();

}  // namespace
