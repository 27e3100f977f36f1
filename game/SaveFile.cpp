#include "game/SaveFile.h"

#include "framework/Utility.h"
#include "platform/File.h"

namespace GameManager::SaveFile {

bool Read(const std::wstring& path, std::string& bytes) {
    return Platform::Files().ReadWhole(path, bytes);
}

void EnsureFolder(const std::wstring& folder) {
    if (My::FileEnumerate(folder).empty()) Platform::Files().CreateFolder(folder);
}

bool WriteWhole(const std::wstring& path, std::string_view bytes) {
    return Platform::Files().WriteWhole(path, bytes);
}

}  // namespace GameManager::SaveFile
