// The name of a case of a parameterised test in gtest's listing, made from what the case is
// called (a description, a file name): gtest takes only letters, digits and '_'.
#pragma once

#include <cctype>
#include <string>

inline std::string CaseName(std::string text) {
  for (char& ch : text)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return text;
}
