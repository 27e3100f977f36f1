// Fuzz entry point of the map.dat reader: the input bytes are decoded as a map file is, then read
// into a fresh map with a small collision set attached. Every input must end in success or in one
// of the reader's five texts; anything else (another exception, a crash, a sanitizer report, a
// hang) is a finding. Built by tools/fuzz.sh, not by the normal build.
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "game/stage/MapReader.h"
#include "platform/Utf8.h"

namespace {

bool IsReaderText(const wchar_t* text) {
    using namespace StageMap::Detail;
    for (const wchar_t* known :
         {TextCannotOpen, TextBadParameter, TextBadFile, TextNoChipMemory, TextNoCollision}) {
        if (std::wcscmp(text, known) == 0) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring text =
        Platform::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    // The first byte decides whether the stage script made a collision set, so both paths run.
    if (size == 0 || (data[0] & 1) == 0) {
        StageMap::NewCollisionData();
        StageMap::CCollisionData& set = *StageMap::CollisionData();
        set.Add(1, 1, 15, My::SRect<float>(0, 0, 32, 32));
        set.Add(2, 1, 2, My::SRect<float>(0, 16, 32, 32));
        set.Attach(1, 0, 2);
        set.Attach(2, 1, 3);
        set.Attach(1, -1, 3);
    } else {
        StageMap::DestroyCollisionData();
    }

    StageMap::CInterface map;
    int layers = 0;
    try {
        StageMap::Detail::ReadMap(text, map, StageMap::ChipRects(),
                                  [&](wchar_t, const std::wstring&) { ++layers; });
        if (map.Chips.size() != static_cast<size_t>(map.Height) || map.Width < 1 ||
            !(map.ChipSize > 0.0f) || StageMap::CollisionData() != nullptr) {
            std::abort();
        }
        for (const auto& [id, gate] : map.Links) {
            if (id < 0 || gate.Id != id) std::abort();
        }
    } catch (const wchar_t* error) {
        if (!IsReaderText(error)) std::abort();
    }
    map.Clear();
    return 0;
}
