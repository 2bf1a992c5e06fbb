/*
 * Exercises the Win32 registry calls as the platform layer serves them over hive text files. Keys
 * are created, opened, queried, enumerated and deleted through HKEY handles, and each test then
 * inspects the hive file on disk (its text, inode, mode and neighbours) to see how a change
 * landed. The RegistryTest fixture wraps the create, set and two-step query calls and holds a
 * PlatformRoot whose Home, Root and Scratch directories the expected paths are built from. The
 * tests cover byte fidelity of values, case-insensitive names, deletion order, handle rights,
 * whole-file replacement, damaged or hostile hive files kept aside as .bad copies, shell folder
 * seeding, concurrent writers, and depth and size limits.
 */
#include "platform/win32/Registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Machine.h"
#include "platform/win32/RegistryHive.h"
#include "tests/support/PlatformRoot.h"
#include "tests/support/Files.h"
#include "tests/support/StopAtRename.h"

using namespace std::string_literals;

namespace {

// Gives the file's inode number, so a test can tell whether a write replaced the file with a new
// one or rewrote it in place. If stat fails, info stays zero-initialised and 0 comes back.
ino_t Inode(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_ino;
}

// Opens the key for reading only to learn whether it exists. Any failure counts as absent, not
// just a missing key, and the handle is closed at once so nothing stays open.
bool KeyExistsIn(HKEY root, const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A chain of keys, as a hive file line: "[a\\a\\...]".
std::string DeepKeyLine(size_t depth) {
  std::string line = "[a";
  // Each further level adds one backslash and one 'a'. Depth 512 gives "[a" plus 511 copies of
  // "\\a" plus "]\n", which is 2 + 1022 + 2 = 1026 characters.
  for (size_t level = 1; level < depth; ++level) line += "\\a";
  return line + "]\n";
}

// Its helpers check each registry call through gtest, so a failing setup step is reported where it
// happens. gtest builds the fixture, and with it the PlatformRoot member, anew for every test.
class RegistryTest : public ::testing::Test {
 protected:
  // Creates or opens the key as non-volatile and returns its handle. On failure the EXPECT records
  // it and the returned handle stays null. The optional disposition reports whether the key was
  // new or already existed.
  HKEY Create(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS,
              DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                              &key, disposition),
              static_cast<LONG>(ERROR_SUCCESS));
    return key;
  }
  // Stores the text as REG_SZ with its terminating NUL, so the stored size is text.size() + 1.
  // Because this helper returns void, its ASSERT_EQ leaves only the helper on failure, not the
  // calling test.
  void SetString(HKEY key, const char* name, const std::string& text) {
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              static_cast<LONG>(ERROR_SUCCESS));
  }
  // The value's type and bytes, read the way callers do: size first, then data.
  LONG Query(HKEY key, const char* name, DWORD& type, std::string& data) {
    DWORD size = 0;
    // The first call passes no buffer, so only the type and the byte count come back.
    LONG result = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    // A missing value, or a deleted key, stops here with its error code, and data is left as it
    // was.
    if (result != static_cast<LONG>(ERROR_SUCCESS)) return result;
    // The buffer is sized to exactly the count the first call reported. The second call copies
    // into it and sets size to the bytes written.
    data.assign(size, '\0');
    return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
  }
  // A REG_SZ value that holds the text and its NUL.
  void ExpectString(HKEY key, const char* name, const std::string& text) {
    DWORD type = 0;
    std::string data;
    EXPECT_EQ(Query(key, name, type, data), static_cast<LONG>(ERROR_SUCCESS)) << name;
    EXPECT_EQ(type, REG_SZ) << name;
    // The stored bytes must end in exactly one NUL: "kept" is expected back as the 5 bytes
    // "kept\0".
    EXPECT_EQ(data, text + std::string(1, '\0')) << name;
  }

  PlatformRoot FRoot;
};

TEST_F(RegistryTest, FreshUserHiveHoldsTheShellFolders) {
  // The settings file names the desktop through $HOME, so the seeded Desktop value must come out
  // with the home path put in its place.
  std::filesystem::create_directories(FRoot.Home() + "/.config");
  std::ofstream(FRoot.Home() + "/.config/user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";

  HKEY key = nullptr;
  // The test creates no key before this open; the shell folders found here are the ones the user
  // hive is seeded with.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, win32::kShellFoldersKey, 0, KEY_READ, &key),
            static_cast<LONG>(ERROR_SUCCESS));
  DWORD type = 0;
  std::string data;
  ASSERT_EQ(Query(key, "Desktop", type, data), static_cast<LONG>(ERROR_SUCCESS));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(data, FRoot.Home() + "/Schreibtisch" + std::string(1, '\0'));
  // A fresh home has no desktop yet: the folders exist once they are handed out.
  EXPECT_TRUE(std::filesystem::is_directory(FRoot.Home() + "/Schreibtisch"));
  ASSERT_EQ(Query(key, "Programs", type, data), static_cast<LONG>(ERROR_SUCCESS));
  // Programs points into the platform root, not into the home.
  EXPECT_EQ(data, FRoot.Root() + "/Programs" + std::string(1, '\0'));
  EXPECT_TRUE(std::filesystem::is_directory(FRoot.Root() + "/Programs"));
  RegCloseKey(key);

  // Only the user's hive is seeded.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, win32::kShellFoldersKey, 0, KEY_READ, &key),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTest, DesktopWithoutUserDirsIsInHome) {
  // With no user-dirs file written, the desktop falls back to Desktop in the home.
  EXPECT_EQ(win32::UserDesktopFolder(), FRoot.Home() + "/Desktop");
}

// The user's desktop setting is taken when it names a folder; the root or a relative path is
// no desktop, and the one in the home is used.
TEST_F(RegistryTest, DesktopSettingThatNamesNoFolderGivesTheHomeDesktop) {
  const std::string home = FRoot.Home();
  // A trailing slash is dropped ("desk/" gives "desk"), and $HOME alone is the home itself.
  // "/tmp/.." comes to the root, so it falls back like "/", as do the relative name and the empty
  // setting.
  const struct {
    std::string Setting;
    std::string Desktop;
  } cases[] = {
      {"$HOME/Schreibtisch", home + "/Schreibtisch"},
      {FRoot.Scratch() + "/desk/", FRoot.Scratch() + "/desk"},
      {"$HOME", home},
      {"/", home + "/Desktop"},
      {"/tmp/..", home + "/Desktop"},
      {"Desktop", home + "/Desktop"},
      {"", home + "/Desktop"},
  };
  for (const auto& c : cases) {
    // Each case truncates and rewrites the same file, so exactly one XDG_DESKTOP_DIR line is
    // present at each lookup.
    std::ofstream(home + "/.config/user-dirs.dirs", std::ios::trunc)
        << "XDG_DESKTOP_DIR=\"" << c.Setting << "\"\n";
    EXPECT_EQ(win32::UserDesktopFolder(), c.Desktop) << c.Setting;
  }
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAndEveryByte) {
  struct Case {
    const char* Name;
    DWORD Type;
    std::string Data;
  };
  // The cases cover REG_SZ with and without its NUL, with an embedded NUL, and holding bytes that
  // look like the hive text's own quote, bracket, percent, CR and LF. They also cover an empty
  // value, the default value with an empty name, and a name made of such characters.
  const Case cases[] = {
      {"Text", REG_SZ, std::string("Brassel 1.2\0", 12)},
      {"Unterminated", REG_SZ, "no terminator"},
      {"Embedded", REG_SZ, std::string("before\0after\0", 13)},
      {"Expand", REG_EXPAND_SZ, std::string("%USERPROFILE%\\Desktop\0", 22)},
      {"Number", REG_DWORD, std::string("\x05\x00\x00\x00", 4)},
      {"Bytes", REG_BINARY, std::string("\x00\xFF%\"]\r\n=[x]\x7F", 12)},
      {"Empty", REG_BINARY, ""},
      {"", REG_SZ, std::string("default value\0", 14)},
      {"odd \"name\" [%]\n", REG_SZ, std::string("x\0", 2)},
  };
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
  // Sizes come from Data.size() and not from strlen, so embedded NULs and the missing terminator
  // are stored exactly as given.
  for (const Case& c : cases)
    ASSERT_EQ(RegSetValueExA(key, c.Name, 0, c.Type, reinterpret_cast<const BYTE*>(c.Data.data()),
                             static_cast<DWORD>(c.Data.size())),
              static_cast<LONG>(ERROR_SUCCESS))
        << c.Name;
  RegCloseKey(key);

  // A new handle reads the hive file again.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_READ, &key),
            static_cast<LONG>(ERROR_SUCCESS));
  for (const Case& c : cases) {
    DWORD type = 0;
    std::string data;
    ASSERT_EQ(Query(key, c.Name, type, data), static_cast<LONG>(ERROR_SUCCESS)) << c.Name;
    EXPECT_EQ(type, c.Type) << c.Name;
    // The comparison includes the length, so an added or dropped trailing NUL fails here.
    EXPECT_EQ(data, c.Data) << c.Name;
  }
  RegCloseKey(key);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Uninstall\\Brassel 1.2");
  // The two names differ only in case, so the second call overwrites this value instead of adding
  // another.
  SetString(key, "DisplayName", "first");
  SetString(key, "DISPLAYNAME", "second");
  RegCloseKey(key);

  DWORD disposition = 0;
  // The same path in different case opens the existing key, as REG_OPENED_EXISTING_KEY shows.
  key = Create(HKEY_LOCAL_MACHINE, "software\\MICROSOFT\\uninstall\\brassel 1.2", KEY_ALL_ACCESS,
               &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  DWORD type = 0;
  std::string data;
  ASSERT_EQ(Query(key, "displayname", type, data), static_cast<LONG>(ERROR_SUCCESS));
  EXPECT_EQ(data, std::string("second\0", 7));
  RegCloseKey(key);

  // The file keeps the spellings first used, both for the key path and for "DisplayName", and the
  // upper-case name never appears.
  const std::string hive = ReadText(win32::MachineHivePath());
  EXPECT_NE(hive.find("[SOFTWARE\\Microsoft\\Uninstall\\Brassel 1.2]"), std::string::npos);
  EXPECT_NE(hive.find("\"DisplayName\"="), std::string::npos);
  EXPECT_EQ(hive.find("DISPLAYNAME"), std::string::npos);
}

TEST_F(RegistryTest, MissingKeysAndValues) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nowhere", 0, KEY_READ, &key),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  // A failed open leaves the out-handle null.
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Nowhere"),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));

  DWORD disposition = 0;
  // Three levels are created at once where none existed, so the parents come into being with the
  // leaf.
  key = Create(HKEY_CURRENT_USER, "Software\\Ormund\\Brassel 1.2", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  DWORD type = 0;
  std::string data;
  EXPECT_EQ(Query(key, "Absent", type, data), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  // Deleting an absent value reports the same not-found code as querying it.
  EXPECT_EQ(RegDeleteValueA(key, "Absent"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  RegCloseKey(key);

  // The parents were created too, and an empty key survives in the hive.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ormund", 0, KEY_READ, &key),
            static_cast<LONG>(ERROR_SUCCESS));
  RegCloseKey(key);
  EXPECT_NE(ReadText(win32::UserHivePath()).find("[Software\\Ormund\\Brassel 1.2]\n"),
            std::string::npos);

  // A path that begins with a backslash is refused as a bad path name rather than reported as not
  // found.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "\\Software", 0, KEY_READ, &key),
            static_cast<LONG>(ERROR_BAD_PATHNAME));
}

TEST_F(RegistryTest, SmallBufferGetsTheSizeNeeded) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
  SetString(key, "Path", "/opt/Brassel 1.2");
  char buffer[4] = {'x', 'x', 'x', 'x'};
  // Only 4 bytes are offered for a 16-character path. The call fails with ERROR_MORE_DATA, sets
  // size to 17 (the text plus its NUL) and still reports the type.
  DWORD size = sizeof buffer;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(size, 17u);
  EXPECT_EQ(type, REG_SZ);
  RegCloseKey(key);
}

TEST_F(RegistryTest, DeleteValueAndKeys) {
  // Creating a four-level key makes its parents as well, so Entry then has exactly one subkey,
  // Sub.
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Uninstall\\Entry\\Sub\\Deeper");
  RegCloseKey(key);
  key = Create(HKEY_LOCAL_MACHINE, "Uninstall\\Entry");
  SetString(key, "DisplayName", "x");
  // A lower-case name deletes the value stored as DisplayName.
  EXPECT_EQ(RegDeleteValueA(key, "displayname"), static_cast<LONG>(ERROR_SUCCESS));
  DWORD type = 0;
  std::string data;
  EXPECT_EQ(Query(key, "DisplayName", type, data), static_cast<LONG>(ERROR_FILE_NOT_FOUND));

  // The 8-byte buffer holds "Sub" and its NUL. On success nameSize comes back as 3, the count
  // without the NUL.
  char name[8];
  DWORD nameSize = sizeof name;
  ASSERT_EQ(RegEnumKeyExA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(ERROR_SUCCESS));
  EXPECT_STREQ(name, "Sub");
  EXPECT_EQ(nameSize, 3u);
  // nameSize is both input and output, so it is reset to the buffer size before the next call.
  nameSize = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(key, 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(ERROR_NO_MORE_ITEMS));

  // A key with subkeys stays; leaves go first.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Uninstall\\Entry"),
            static_cast<LONG>(ERROR_ACCESS_DENIED));
  // Relative to the open Entry handle, a two-level path in different case removes only the leaf
  // Deeper.
  EXPECT_EQ(RegDeleteKeyA(key, "SUB\\deeper"), static_cast<LONG>(ERROR_SUCCESS));
  EXPECT_EQ(RegDeleteKeyA(key, "Sub"), static_cast<LONG>(ERROR_SUCCESS));
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Uninstall\\Entry"),
            static_cast<LONG>(ERROR_SUCCESS));

  // The open handle now names a deleted key.
  EXPECT_EQ(Query(key, "DisplayName", type, data), static_cast<LONG>(ERROR_KEY_DELETED));
  RegCloseKey(key);
}

TEST_F(RegistryTest, EveryChangeReplacesTheHiveFileWhole) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
  const std::string hive = win32::UserHivePath();
  // A non-default mode is set first, so the check below shows that the replacement file took over
  // the old file's permissions.
  chmod(hive.c_str(), 0640);
  ino_t before = Inode(hive);
  SetString(key, "Value", "1");
  // A different inode after the write shows the file was replaced by a new one, not rewritten.
  ino_t after = Inode(hive);
  EXPECT_NE(before, after) << "the hive was written in place";

  struct stat info {};
  stat(hive.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // Afterwards the root holds only user.hive and directories, so no temporary or lock file was
  // left beside it.
  for (const auto& entry : std::filesystem::directory_iterator(FRoot.Root()))
    EXPECT_TRUE(entry.path().filename() == "user.hive" || entry.is_directory())
        << "left behind: " << entry.path();
  RegCloseKey(key);
}

// A writer killed between writing the hive's temporary and renaming it (a setup or an
// uninstaller killed at that moment) leaves the hive as it was and the temporary beside it; the
// next change takes the temporary away.
TEST_F(RegistryTest, TemporaryOfAKilledWriterGoesWithTheNextChange) {
  // Kept is written before the killed writer runs, so it must survive the kill.
  HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test");
  SetString(key, "Kept", "1");
  // The value returned is the process id of the killed writer, which ASSERT_GT requires to be
  // positive; the leftover temporary is named after it.
  const pid_t killed = test_support::RunStoppedAtRename(SIGKILL, [key] {
    RegSetValueExA(key, "Lost", 0, REG_SZ, reinterpret_cast<const BYTE*>("lost"), 5);
  });
  ASSERT_GT(killed, 0);
  // Lists every entry in the root whose name contains ".~", the mark the temporaries carry.
  auto temporaries = [this] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FRoot.Root()))
      if (entry.path().filename().string().find(".~") != std::string::npos)
        names.push_back(entry.path().filename());
    return names;
  };
  // A temporary is named after its hive, then ".~", the writer's process id and a dash. Only this
  // prefix is compared.
  const std::string leftover = "machine.hive.~" + std::to_string(killed) + "-";
  ASSERT_EQ(temporaries().size(), 1u);
  // rfind at position 0 matches only when the name starts with the prefix.
  EXPECT_EQ(temporaries()[0].rfind(leftover, 0), 0u) << temporaries()[0];

  // One ordinary change must remove the leftover and keep the earlier value. Lost never reached
  // the hive, so it stays absent.
  SetString(key, "Next", "2");
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
  ExpectString(key, "Kept", "1");
  ExpectString(key, "Next", "2");
  DWORD type = 0;
  std::string data;
  EXPECT_EQ(Query(key, "Lost", type, data), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  RegCloseKey(key);
}

TEST_F(RegistryTest, ReadOnlyHiveRefusesEveryChange) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Entry");
  SetString(key, "Name", "kept");
  HKEY sub = Create(key, "Sub");
  RegCloseKey(sub);
  const std::string hive = win32::MachineHivePath();
  const std::string contents = ReadText(hive);
  // With the machine hive file read-only, every kind of change is refused with
  // ERROR_ACCESS_DENIED: overwriting, adding or deleting a value, deleting a key, or creating one.
  ASSERT_EQ(chmod(hive.c_str(), 0444), 0);

  const std::string text = "new";
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  // Size 4 is "new" plus its NUL.
  EXPECT_EQ(RegSetValueExA(key, "Name", 0, REG_SZ, bytes, 4),
            static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegSetValueExA(key, "Other", 0, REG_SZ, bytes, 4),
            static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegDeleteValueA(key, "Name"), static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegDeleteKeyA(key, "Sub"), static_cast<LONG>(ERROR_ACCESS_DENIED));
  HKEY created = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &created, nullptr),
            static_cast<LONG>(ERROR_ACCESS_DENIED));
  // A refused create leaves the out-handle null.
  EXPECT_EQ(created, nullptr);

  // Reading, and opening what exists, still work; the file is untouched.
  HKEY existing = Create(HKEY_LOCAL_MACHINE, "Software\\Entry");
  ExpectString(existing, "Name", "kept");
  // Byte-for-byte equal contents show that none of the refused calls rewrote the file.
  EXPECT_EQ(ReadText(hive), contents);
  RegCloseKey(existing);
  RegCloseKey(key);
}

// A hive with lines that cannot be read answers what it can; the first change keeps the whole
// damaged file aside as "<name>.bad" before the hive is written without them.
TEST_F(RegistryTest, DamagedHiveIsKeptAsideBeforeItIsRewritten) {
  const std::string hive = win32::MachineHivePath();
  std::filesystem::create_directories(FRoot.Root());
  // The text has one good value, one value with an invalid escape, and a line that is no hive
  // line. The parse therefore keeps some data and still marks the hive damaged.
  const std::string damaged =
      "[Software\\Entry]\n\"Name\"=1:\"kept%00\"\n\"Broken\"=1:\"%ZZ\"\n\x01\x02 not a hive line\n";
  // Written in binary, so the control bytes and newlines land exactly as given.
  std::ofstream(hive, std::ios::binary) << damaged;

  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Entry");
  // The text ends Name with %00, so it reads back as "kept" plus its NUL, which is what
  // ExpectString expects.
  ExpectString(key, "Name", "kept");
  // Reading alone changes nothing.
  EXPECT_EQ(ReadText(hive), damaged);
  EXPECT_FALSE(std::filesystem::exists(hive + ".bad"));

  // This first change is what moves the damaged file aside to .bad, byte for byte as it was.
  SetString(key, "Other", "new");
  EXPECT_EQ(ReadText(hive + ".bad"), damaged);
  ExpectString(key, "Name", "kept");
  ExpectString(key, "Other", "new");
  // The hive now reads cleanly: a later change keeps nothing more aside.
  std::filesystem::remove(hive + ".bad");
  // The earlier .bad was removed, so a .bad here could only come from this change.
  SetString(key, "Third", "3");
  EXPECT_FALSE(std::filesystem::exists(hive + ".bad"));
  RegCloseKey(key);
}

// The user's hive always holds its shell folders: one that lacks them, damaged or not, gets
// the defaults, and a damaged one is kept aside first.
TEST_F(RegistryTest, UserHiveWithoutShellFoldersGetsTheDefaults) {
  // Two clean hives lack usable shell folders: one has other keys only, and one has the values
  // present but empty. The third has a value line with no type, so only it is damaged.
  const struct {
    const char* Name;
    std::string Text;
    bool Damaged;
  } cases[] = {
      {"other keys only", "[Software\\Ormund\\Brassel 1.2]\n", false},
      {"empty values",
       "[Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\n"
       "\"Desktop\"=1:\"%00\"\n\"Programs\"=1:\"\"\n",
       false},
      {"damaged", "[Software\\Ormund\\Brassel 1.2]\n\"x\"=oops\n", true},
  };
  for (const auto& c : cases) {
    const std::string hive = win32::UserHivePath();
    // Each case starts with no .bad left from the previous one, so the exists check reflects this
    // case alone.
    std::filesystem::remove(hive + ".bad");
    std::ofstream(hive, std::ios::binary | std::ios::trunc) << c.Text;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, win32::kShellFoldersKey, 0, KEY_READ, &key),
              static_cast<LONG>(ERROR_SUCCESS))
        << c.Name;
    SCOPED_TRACE(c.Name);
    ExpectString(key, "Desktop", FRoot.Home() + "/Desktop");
    ExpectString(key, "Programs", FRoot.Root() + "/Programs");
    RegCloseKey(key);
    // The seeded Desktop value is written to the file with its terminating NUL as %00.
    EXPECT_NE(ReadText(hive).find("\"Desktop\"=1:\"" + FRoot.Home() + "/Desktop%00\""),
              std::string::npos)
        << c.Name;
    EXPECT_EQ(std::filesystem::exists(hive + ".bad"), c.Damaged) << c.Name;
    EXPECT_EQ(ReadText(hive + ".bad"), c.Damaged ? c.Text : "") << c.Name;
    // What could be read stays.
    EXPECT_EQ(KeyExistsIn(HKEY_CURRENT_USER, "Software\\Ormund\\Brassel 1.2"),
              c.Text.find("Ormund") != std::string::npos)
        << c.Name;
  }
}

TEST_F(RegistryTest, HandleRightsAndBadHandles) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
  RegCloseKey(key);
  // The key is reopened with KEY_READ only, so writes and creates through this handle are refused.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_READ, &key),
            static_cast<LONG>(ERROR_SUCCESS));
  const BYTE byte = 1;
  EXPECT_EQ(RegSetValueExA(key, "V", 0, REG_BINARY, &byte, 1),
            static_cast<LONG>(ERROR_ACCESS_DENIED));
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyExA(key, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegCloseKey(key), static_cast<LONG>(ERROR_SUCCESS));
  // A closed handle is invalid from then on: a second close, and any use of it, return
  // ERROR_INVALID_HANDLE.
  EXPECT_EQ(RegCloseKey(key), static_cast<LONG>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(RegSetValueExA(key, "V", 0, REG_BINARY, &byte, 1),
            static_cast<LONG>(ERROR_INVALID_HANDLE));
  // Closing a predefined root key is accepted.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), static_cast<LONG>(ERROR_SUCCESS));
}

TEST_F(RegistryTest, ChangesOfAnotherWriterAreSeen) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
  // Another process rewrites the hive between two calls on an open handle.
  std::ofstream(win32::UserHivePath(), std::ios::trunc)
      << "[Software\\Test]\n\"Shared\"=1:\"from elsewhere%00\"\n";
  DWORD type = 0;
  std::string data;
  // The handle was opened before the rewrite, yet it sees the new file's value, so it does not
  // answer from what the hive held when it was opened.
  ASSERT_EQ(Query(key, "Shared", type, data), static_cast<LONG>(ERROR_SUCCESS));
  EXPECT_EQ(data, std::string("from elsewhere\0", 15));
  RegCloseKey(key);
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kValues = 20;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    // Each thread opens the key, writes one value of its own and closes it, 20 times over, so four
    // threads make 80 changes to one key in one hive file.
    writers.emplace_back([w] {
      for (int v = 0; v < kValues; ++v) {
        HKEY key = nullptr;
        // Return codes are not checked in the threads. The reads after join are what show every
        // value landed.
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr);
        const std::string name = std::to_string(w) + "-" + std::to_string(v);
        RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                       static_cast<DWORD>(name.size() + 1));
        RegCloseKey(key);
      }
    });
  }
  for (std::thread& writer : writers) writer.join();

  // Create here opens the existing key, and each of the 80 names must then be found.
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Shared");
  for (int w = 0; w < kWriters; ++w) {
    for (int v = 0; v < kValues; ++v) {
      const std::string name = std::to_string(w) + "-" + std::to_string(v);
      DWORD type = 0;
      std::string data;
      EXPECT_EQ(Query(key, name.c_str(), type, data), static_cast<LONG>(ERROR_SUCCESS)) << name;
    }
  }
  RegCloseKey(key);
}

// Every damaged hive is kept, each under a name of its own: a second or third one never
// replaces the first, nor writes through anything already standing at a name of the series.
TEST_F(RegistryTest, EachDamagedHiveIsKeptInACopyOfItsOwn) {
  // A file outside the root that the .bad.1 link points to. Its contents must stay unchanged,
  // showing that no copy writes through the link.
  const std::string elsewhere = FRoot.Scratch() + "/elsewhere";
  std::ofstream(elsewhere) << "not a hive's";
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    const std::string hive =
        root == HKEY_CURRENT_USER ? win32::UserHivePath() : win32::MachineHivePath();
    SCOPED_TRACE(hive);
    // The link holds the .bad.1 name, so the series skips it: the first damaged hive goes to .bad,
    // the second to .bad.2 and the third to .bad.3.
    std::filesystem::create_symlink(elsewhere, hive + ".bad.1");
    // Each text is damaged a different way: a line that is no key, a key never closed, and a value
    // with no type.
    const std::string damaged[] = {"first\n", "[second\n", "[A]\n\"third\"=oops\n"};
    const std::string keptAs[] = {hive + ".bad", hive + ".bad.2", hive + ".bad.3"};
    for (int i = 0; i < 3; ++i) {
      std::ofstream(hive, std::ios::binary | std::ios::trunc) << damaged[i];
      HKEY key = Create(root, "Software\\Test");
      SetString(key, "Value", std::to_string(i));
      RegCloseKey(key);
      // Every earlier copy is checked again in each round, so a later copy that overwrote an
      // earlier one would be caught.
      for (int j = 0; j <= i; ++j) EXPECT_EQ(ReadText(keptAs[j]), damaged[j]) << j;
      EXPECT_FALSE(win32::RegistryHive::Parse(ReadText(hive)).Damaged());
    }
    EXPECT_TRUE(std::filesystem::is_symlink(hive + ".bad.1"));
    // Three damaged hives used exactly .bad, .bad.2 and .bad.3, and no fourth name was taken.
    EXPECT_FALSE(std::filesystem::exists(hive + ".bad.4"));
  }
  EXPECT_EQ(ReadText(elsewhere), "not a hive's");
}

// Whatever stands where a hive should be either reads as exactly what it holds, or is kept
// aside as it is and replaced by a hive that reads cleanly; never a crash, never a hang, and
// never a hive larger than what it holds.
TEST_F(RegistryTest, HostileHivesParseExactlyOrAreKeptAside) {
  const std::string test = "[Software\\Test]\n";
  struct Case {
    const char* Name;
    std::function<void(const std::string& hive)> Make;
    bool KeptAside;
    std::string Key = {}, Data = {};  // what a hive that parses holds in its "Value"
  };
  // Builds a Make that writes the given bytes in binary, truncating whatever stood at the hive
  // path.
  auto text = [](std::string contents) {
    return [contents](const std::string& hive) {
      std::ofstream(hive, std::ios::binary | std::ios::trunc) << contents;
    };
  };
  // A value of 4 << 20 bytes (4 MiB) must parse. A value of kMaxHiveFileSize bytes makes the file
  // larger than that limit, so that hive must be kept aside.
  const std::string big(4 << 20, 'x');
  const std::string tooBig(win32::kMaxHiveFileSize, 'x');
  // The 512-level path "a\\a\\...", opened later through RegOpenKeyExA to reach the deep value.
  std::string deepPath = "a";
  for (int level = 1; level < 512; ++level) deepPath += "\\a";
  const Case cases[] = {
      {"NULs in a value", text(test + "\"Value\"=3:\"a\0b%00\"\n"s), false, "Software\\Test",
       "a\0b\0"s},
      {"a large value", text(test + "\"Value\"=3:\"" + big + "\"\n"), false, "Software\\Test", big},
      {"keys and values twice",
       text(test + "\"Value\"=1:\"first\"\n[SOFTWARE\\test]\n\"VALUE\"=1:\"second\"\n"), false,
       "Software\\Test", "second"},
      {"lines ended by CR LF, the last by nothing", text(test + "\r\n\"Value\"=1:\"x\""), false,
       "Software\\Test", "x"},
      {"a key 512 levels deep", text(DeepKeyLine(512) + "\"Value\"=1:\"deep\"\n"), false, deepPath,
       "deep"},
      {"a bad escape", text(test + "\"Value\"=1:\"%G1\"\n"), true},
      {"a key 513 levels deep", text(DeepKeyLine(513)), true},
      {"a key 50,000 levels deep", text(DeepKeyLine(50000)), true},
      {"a key name of 256 characters", text(std::string("[").append(256, 'k').append("]\n")), true},
      {"a program",
       text("\x7F"
            "ELF\x02\x01\x01\0\0\0\0"s),
       true},
      {"NULs only", text(std::string(4096, '\0')), true},
      {"more than a hive may hold", text(test + "\"Value\"=3:\"" + tooBig + "\"\n"), true},
      {"gigabytes",
       [&test](const std::string& hive) {
         std::ofstream(hive) << test;
         // A short valid line is written, then the file is extended with zero bytes to 3 << 30
         // bytes (3 GiB), so its size alone decides that it is kept aside.
         ASSERT_EQ(truncate(hive.c_str(), off_t{3} << 30), 0);
       },
       true},
      {"a FIFO", [](const std::string& hive) { ASSERT_EQ(mkfifo(hive.c_str(), 0666), 0); }, true},
      {"a folder",
       [](const std::string& hive) {
         // A directory stands at the hive path, with a file inside that must still be there in the
         // kept-aside copy.
         std::filesystem::create_directory(hive);
         std::ofstream(hive + "/inside") << "kept";
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh PlatformRoot for each case; the hive path is taken after it is made.
    PlatformRoot root;
    std::filesystem::create_directories(root.Root());
    const std::string hive = win32::UserHivePath();
    c.Make(hive);
    struct stat before {};
    // lstat records the type, inode and size of what was made, without following links, for
    // comparison with the .bad entry later.
    ASSERT_EQ(lstat(hive.c_str(), &before), 0);
    // Contents are read only for regular files under 8 MiB. The FIFO, the folder and the 3 GiB
    // file leave original empty.
    const std::string original =
        S_ISREG(before.st_mode) && before.st_size < (8 << 20) ? ReadText(hive) : std::string();

    // A call that blocked in the hive is let go (a writer for the FIFO) and fails the test.
    auto call = std::async(std::launch::async, [] {
      HKEY key = nullptr;
      // Opening the shell folders key is the call that must cope with whatever stands at the hive
      // path.
      LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, win32::kShellFoldersKey, 0, KEY_READ, &key);
      RegCloseKey(key);
      return result;
    });
    // After 30 seconds the test records a failure and opens the path for writing without blocking.
    // A reader stuck opening the FIFO can then return, so call.get() does not wait forever.
    if (call.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "the call did not return";
      int writer = open(hive.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) close(writer);
    }
    EXPECT_EQ(call.get(), static_cast<LONG>(ERROR_SUCCESS));

    // The hive now in place reads cleanly and holds what it should, no more.
    const std::string now = ReadText(hive);
    EXPECT_TRUE(std::filesystem::is_regular_file(hive));
    EXPECT_FALSE(win32::RegistryHive::Parse(now).Damaged());
    EXPECT_NE(now.find("\"Desktop\"=1:\"" + root.Home() + "/Desktop%00\""), std::string::npos);
    EXPECT_EQ(std::filesystem::exists(hive + ".bad"), c.KeptAside);
    EXPECT_FALSE(std::filesystem::exists(hive + ".bad.1"));
    if (c.KeptAside) {
      // The replacement holds little beyond the seeded shell folders, so it stays under 1 KiB even
      // when the kept file was gigabytes.
      EXPECT_LT(now.size(), 1024u);
      struct stat kept {};
      ASSERT_EQ(lstat((hive + ".bad").c_str(), &kept), 0);
      // The same inode, type and size show the original was renamed aside, not copied.
      EXPECT_EQ(kept.st_ino, before.st_ino);
      EXPECT_EQ(kept.st_mode & S_IFMT, before.st_mode & S_IFMT);
      EXPECT_EQ(kept.st_size, before.st_size);
      // Only an original that was read in full can be compared byte for byte.
      if (S_ISREG(before.st_mode) && original.size() == size_t(before.st_size)) {
        EXPECT_EQ(ReadText(hive + ".bad"), original);
      }
      if (S_ISDIR(before.st_mode)) {
        EXPECT_EQ(ReadText(hive + ".bad/inside"), "kept");
      }
    } else {
      // A hive that parsed is rewritten with the shell folders added and grows by less than 1 KiB
      // over its original text.
      EXPECT_LT(now.size(), original.size() + 1024);
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, c.Key.c_str(), 0, KEY_READ, &key),
                static_cast<LONG>(ERROR_SUCCESS));
      DWORD type = 0;
      std::string data;
      // Lower-case "value" finds "Value". In the duplicate case the later "VALUE" line's data is
      // the one read back.
      EXPECT_EQ(Query(key, "value", type, data), static_cast<LONG>(ERROR_SUCCESS));
      EXPECT_EQ(data, c.Data);
      RegCloseKey(key);
    }
  }
}

// A hive that is rewritten is no larger than what it holds: a key deep down is one line, and
// so are the keys on the way to it.
TEST_F(RegistryTest, RewrittenHiveIsNoLargerThanWhatItHolds) {
  const std::string hive = win32::UserHivePath();
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
  RegCloseKey(key);
  const std::string lines = DeepKeyLine(512) + "\"Value\"=1:\"deep\"\n";
  // Appends a 512-level chain with one value straight to the file, bypassing the registry calls.
  std::ofstream(hive, std::ios::app) << lines;
  const size_t before = ReadText(hive).size();
  key = Create(HKEY_CURRENT_USER, "Software\\Test");
  SetString(key, "Other", "x");
  RegCloseKey(key);
  // Adding one short value grows the file by at most 20 bytes; "\"Other\"=1:\"x%00\"\n" alone is
  // 17. The deep chain therefore gains no separate line for each of its parent keys.
  EXPECT_LE(ReadText(hive).size(), before + 20);
  // The appended lines appear unchanged, so the chain is still written as a single key line.
  EXPECT_NE(ReadText(hive).find(lines), std::string::npos);
}

// A program cannot make a hive beyond the limits: a key 513 levels deep, a key or value name
// of 256 characters, more data than a hive file may hold; the hive stays as it was and reads
// back cleanly.
TEST_F(RegistryTest, ChangesBeyondTheLimitsAreRefused) {
  // Builds the 512-level path, the deepest allowed, which together with the 255-character value
  // name below sits exactly at the limits.
  std::string deep = "a";
  for (int level = 1; level < 512; ++level) deep += "\\a";
  HKEY key = Create(HKEY_CURRENT_USER, deep.c_str());
  SetString(key, std::string(255, 'v').c_str(), "longest name");
  // The hive text after the allowed changes, compared at the end to show that no refused call
  // touched the file.
  const std::string hive = ReadText(win32::UserHivePath());

  const std::string k256(256, 'k'), v256(256, 'v');
  HKEY refused = nullptr;
  // Three refused paths: one level past 512, and a 256-character name either under Software or at
  // the top.
  for (const std::string& path : {deep + "\\b", "Software\\" + k256, k256}) {
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &refused, nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER))
        << path.size();
    EXPECT_EQ(refused, nullptr);
  }
  // Through the handle of the 512-level key, even a single further level is refused.
  EXPECT_EQ(RegCreateKeyExA(key, "b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &refused, nullptr),
            static_cast<LONG>(ERROR_INVALID_PARAMETER));
  const BYTE byte = 1;
  EXPECT_EQ(RegSetValueExA(key, v256.c_str(), 0, REG_BINARY, &byte, 1),
            static_cast<LONG>(ERROR_INVALID_PARAMETER));
  // Data as large as a hive may be, or that grows beyond it once written out.
  for (const std::string& data :
       {std::string(win32::kMaxHiveFileSize + 1, 'x'), std::string(12 << 20, '\x01')}) {
    // Both sizes are refused with ERROR_NOT_ENOUGH_MEMORY, unlike names and depth, which get
    // ERROR_INVALID_PARAMETER.
    EXPECT_EQ(RegSetValueExA(key, "Large", 0, REG_BINARY,
                             reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size())),
              static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY))
        << data.size();
  }
  EXPECT_EQ(ReadText(win32::UserHivePath()), hive);
  RegCloseKey(key);

  // What was made reads back: the next change keeps nothing aside.
  key = Create(HKEY_CURRENT_USER, "Software\\k");
  SetString(key, "Value", "x");
  RegCloseKey(key);
  EXPECT_FALSE(std::filesystem::exists(win32::UserHivePath() + ".bad"));
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, deep.c_str(), 0, KEY_READ, &key),
            static_cast<LONG>(ERROR_SUCCESS));
  ExpectString(key, std::string(255, 'v').c_str(), "longest name");
  RegCloseKey(key);
}

}  // namespace
