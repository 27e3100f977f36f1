// The make table: the objects a stage places, read from the stage's maketable.dat, spawned as
// their places come into the camera's view and again after their objects died and the place
// left the view grown by 64 pixels.
//
// maketable.dat is white-space separated text, 15 tokens a record: name x y direction L0..L4
// F0..F4 respawn. The records live at stable addresses (their objects point at their free
// parameters), and records removed by `Clear` stay readable until the objects spawned from them
// are gone. An object names its record in 16 bits, so a record past index 32767 spawns but is
// never told of its object's death, and does not respawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/Shape.h"
#include "game/objects/ObjectParam.h"

namespace MakeTable {

struct SRecord {
    enum EState : std::uint8_t { Waiting = 0, Spawned = 1, Dead = 2 };

    std::uint8_t State = Waiting;
    My::SRect<float> SpawnRect;
    GameObject::IObjectParam* Template = nullptr;
    My::SPoint2D<float> Position;
    std::int8_t Direction = 0;
    GameObject::SFreeParam FreeParam;
    bool Respawn = true;
};

class CInterface {
public:
    CInterface() = delete;

    // Appends the records of the stage's maketable.dat; false (logged) when it cannot be read.
    static bool ReadFile(std::int32_t stage);
    // Records from text in the file's form; what ReadFile does once it has the bytes. The path
    // only appears in the log.
    static bool ReadText(const std::string& text, const std::wstring& path);
    static void Update();
    static void OnObjectDestroyed(std::int32_t index);
    static void Clear();

    static std::size_t Size() { return s_Records.size(); }
    static const SRecord& Record(std::size_t index) { return *s_Records[index]; }
    static const My::SRect<float>& ViewRect() { return s_View; }
    static const My::SRect<float>& GrownViewRect() { return s_GrownView; }

private:
    static void UpdateRecord(SRecord& record, std::int32_t index);
    static inline std::vector<std::unique_ptr<SRecord>> s_Records;
    // Removed by Clear while objects may still point at their free parameters.
    static inline std::vector<std::unique_ptr<SRecord>> s_Retired;
    static inline My::SRect<float> s_View;
    static inline My::SRect<float> s_GrownView;
};

}  // namespace MakeTable
