// Shared set-up of the stage tests: stage folders and map.dat files in memory, and the stage map,
// its collision set and the camera put back to their start-up state.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "framework/Log.h"
#include "game/Camera.h"
#include "game/stage/StageMap.h"
#include "platform/fake/FakeFile.h"

namespace StageTest {

inline void ResetStage() {
    StageMap::CInterface& map = StageMap::Map();
    map.Clear();
    map.Width = map.Height = 0;
    map.ChipSize = map.InvChipSize = 0.0f;
    StageMap::DestroyCollisionData();
    Camera::EasedPos = Camera::ViewPos = Camera::TargetPos = My::SPoint2D<float>();
}

// A map of w x h chips of `size` pixels made in memory, every chip at its place and blank.
inline StageMap::CInterface& MakeMap(int32_t w, int32_t h, float size) {
    StageMap::CInterface& map = StageMap::Map();
    map.Clear();
    map.Width = w;
    map.Height = h;
    map.ChipSize = size;
    map.InvChipSize = 1.0f / size;
    map.Chips.resize(h);
    for (int32_t r = 0; r < h; ++r) {
        map.Chips[r] = std::make_unique<StageMap::SChip[]>(w);
        for (int32_t c = 0; c < w; ++c) map.Chips[r][c].Pos.Set(c * size, r * size);
    }
    return map;
}

// Files in memory, installed as the file layer while the object lives.
class CScratchFolder {
public:
    CScratchFolder() { Platform::SetFiles(&m_Files); }
    ~CScratchFolder() { Platform::SetFiles(nullptr); }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    void Write(const std::string& relative, const std::string& text) {
        m_Files.Contents[Key(relative)] = text;
    }
    void MakeFolder(const std::string& relative) { m_Files.Folders.insert(Key(relative)); }

private:
    static std::wstring Key(const std::string& relative) {
        return Platform::Fake::CFileSystem::Key(std::wstring(relative.begin(), relative.end()));
    }
    Platform::Fake::CFileSystem m_Files;
};

inline std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(QV_STAGE_MAPS) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace StageTest
