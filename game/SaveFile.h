// The save folder's files: read whole, and written whole so that a crash or a full disk during a
// save leaves the old file as it was.
#pragma once

#include <string>
#include <string_view>

namespace GameManager::SaveFile {

// The bytes of the file; false when it cannot be opened.
bool Read(const std::wstring& path, std::string& bytes);
// Makes the folder when `My::FileEnumerate` finds nothing under its name; a failure is left to
// the write that follows.
void EnsureFolder(const std::wstring& folder);
// Writes a temporary file beside the target and renames it over it; false when any of it fails.
bool WriteWhole(const std::wstring& path, std::string_view bytes);

}  // namespace GameManager::SaveFile
