/*
 * TIniFile keeps values in the INI file FFileName through the platform's private-profile calls.
 * Integers and booleans travel as decimal text over ReadString and WriteString, and failed writes
 * throw EIniFileException.
 */
#include "platform/classlib/IniFile.h"

#include "platform/classlib/Format.h"
#include "platform/classlib/StrToInt.h"
#include "platform/win32/Profile.h"

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
  // A value longer than this buffer comes back cut short; length excludes the terminating null.
  char buffer[2048];
  DWORD length = GetPrivateProfileStringA(Section.c_str(), Ident.c_str(), Default.c_str(), buffer,
                                          sizeof buffer, FFileName.c_str());
  return std::string(buffer, length);
}

int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Ident,
                              int32_t Default) const {
  std::string text = ReadString(Section, Ident, "");
  // For example, "0x1F" becomes "$1F" before StrToIntDef reads it; "0x" alone stays as it is.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.replace(0, 2, 1, '$');
  return StrToIntDef(text, Default);
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const {
  // Any nonzero value reads as true, so "2" counts as true.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident,
                           const std::string& Value) {
  if (!WritePrivateProfileStringA(Section.c_str(), Ident.c_str(), Value.c_str(), FFileName.c_str()))
    throw EIniFileException(Format("Unable to write to %s", FFileName.c_str()));
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) {
  WriteString(Section, Ident, std::to_string(Value));
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  // Written as "1" or "0" so that ReadBool's integer reading gets them back.
  WriteString(Section, Ident, Value ? "1" : "0");
}
