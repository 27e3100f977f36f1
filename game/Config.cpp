/*
 * Keeps the volumes in one map and reaches them through references to its entries, so loading,
 * editing, clamping and saving all work on the same integers. Load ends in Apply, while the
 * options screen changes a volume and calls Apply itself. Save writes whatever the map holds at
 * that moment.
 */
#include "game/Config.h"

#include <cstdint>
#include <string>

#include "framework/Log.h"
#include "framework/Text.h"
#include "framework/dx/sound/Sound.h"
#include "game/SaveFile.h"

namespace GameManager {

namespace {

std::map<std::wstring, int> DefaultValues() {
    return {{L"MASTER_VOL", 80}, {L"BGM_VOL", 80}, {L"SE_VOL", 80}};
}

int Clamped(int volume) {
    return volume < 0 ? 0 : volume > 100 ? 100 : volume;
}

}  // namespace

// The references stay good because map entries do not move; Values must be declared before them,
// as members are initialised in that order. Erasing an entry would leave its reference dangling.
CConfig::CConfig()
    : Values(DefaultValues()),
      Master(Values[L"MASTER_VOL"]),
      BGM(Values[L"BGM_VOL"]),
      SE(Values[L"SE_VOL"]) {}

void CConfig::Reset() {
    for (auto& [key, value] : DefaultValues()) Values[key] = value;
}

CConfig& Config() {
    static CConfig config;
    return config;
}

void CConfig::Load() {
    SaveFile::CText in(Path);
    std::string key;
    std::int32_t value = 0;
    while (in.Word(key) && in.Integer(value)) {
        const auto found = Values.find(My::Utf8ToWide(key));
        if (found != Values.end()) found->second = value;
    }
    Apply();
}

void CConfig::Apply() {
    // Clamping writes back into Values, so a loaded 250 becomes 100 and is saved as 100.
    Master = Clamped(Master);
    BGM = Clamped(BGM);
    SE = Clamped(SE);
    constexpr float percent = 0.01f;
    const float master = static_cast<float>(Master) * percent;
    const float bgm = static_cast<float>(BGM) * percent;
    const float se = static_cast<float>(SE) * percent;
    if (auto* sound = My::DX::XAudio2::g_pInterface) sound->SetVolume(master, bgm, se);
}

void CConfig::Save() {
    SaveFile::EnsureFolder(L"./save");
    std::string text;
    for (const auto& [key, value] : Values)
        text += My::WideToUtf8(key) + " " + std::to_string(value) + "\n";
    if (!SaveFile::WriteWhole(Path, text))
        My::Log::Line(L"●GameManager::CConfig::Save() : " + Path + L" を保存できませんでした");
}

}  // namespace GameManager
