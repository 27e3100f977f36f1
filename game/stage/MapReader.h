// The map.dat reader apart from files, textures and the log, so that it can be driven with any
// text (tests, the fuzzer).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "game/stage/StageMap.h"

namespace StageMap::Detail {

// The texts a read raises (as `const wchar_t*`).
inline constexpr const wchar_t* TextCannotOpen = L"ファイルが開けません";
inline constexpr const wchar_t* TextBadParameter = L"ぱらめーたがへんでふ";
inline constexpr const wchar_t* TextBadFile = L"ファイルが異常です";
inline constexpr const wchar_t* TextNoChipMemory = L"チップのメモリ確保に失敗";
inline constexpr const wchar_t* TextNoCollision = L"チップのコリジョンが設定されていません";

// Called for each layer line ('m', 'u', 'o' or 'O' and the image name) as the line is read, in
// file order. The parameter section comes later, so the map still has the chip size of the map
// read before it (0 before any).
using LayerFn = std::function<void(wchar_t letter, const std::wstring& name)>;

// Reads the whole text of a map.dat into a cleared map and the chip-rect table, consuming the
// chip collision set. Raises one of the texts above; the caller clears the map then.
void ReadMap(std::wstring_view text, CInterface& map, CChipRectTable& rects, const LayerFn& layer);

}  // namespace StageMap::Detail
