// Conversions between the program's wide text and the UTF-8 of files, the log and the platform.
#pragma once

#include <string>
#include <string_view>

#include "platform/Utf8.h"

namespace My {

using Platform::Utf8ToWide;
using Platform::WideToUtf8;

// Paths in scripts and data are written with backslashes; the file system wants slashes.
std::wstring NormalizePath(std::wstring path);

// Applies a locale request as Windows names locales to the C run time and the C++ global locale.
// "japanese" (or any name the system lacks) maps to a UTF-8 locale that exists: ja_JP.UTF-8, else
// C.UTF-8, else "C". Never throws; answers the name that was installed.
std::string ApplyLocale(const char* request);

}  // namespace My
