// printf-style formatting into a std::string, for the class library's message texts.
#pragma once

#include <string>

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
