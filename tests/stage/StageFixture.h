// Shared set-up of the stage tests: a scratch folder made the current directory (stage folders
// and map.dat files are written into it), and the stage map, its collision set and the camera
// put back to their start-up state.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/Log.h"
#include "game/Camera.h"
#include "game/stage/StageMap.h"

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

class CScratchFolder {
public:
    CScratchFolder() {
        char pattern[] = "/tmp/qv_stage_XXXXXX";
        m_Root = mkdtemp(pattern);
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(m_Root);
    }
    ~CScratchFolder() {
        std::filesystem::current_path(m_Previous);
        std::filesystem::remove_all(m_Root);
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    void Write(const std::string& relative, const std::string& text) {
        const std::filesystem::path path = m_Root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void MakeFolder(const std::string& relative) {
        std::filesystem::create_directories(m_Root / relative);
    }

private:
    std::filesystem::path m_Root;
    std::filesystem::path m_Previous;
};

inline std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(QV_STAGE_MAPS) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace StageTest
