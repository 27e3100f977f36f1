// The stage map: a grid of square chips read from a stage's map.dat, drawn in four layers,
// collided with through the hit-cell resolver, and searched for gates, entries and the scroll
// area around a point.
//
// There is one map (`StageMap::Map()`) and one chip-rect table for the run, emptied and filled
// again at each stage load. The chip collision set is built by the stage script through the
// script class "StageMap" before the map is read, and consumed by the read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/HitCells.h"
#include "framework/Shape.h"

namespace My::DX::Graphics::Texture {
class CTexture;
}

namespace StageMap {

// One source rectangle per distinct chip-sheet cell, shared by the four layers.
class CChipRectTable {
public:
    static constexpr int Side = 15;  // columns and rows of a chip sheet

    // A used cell points at its rectangle; `Rects` is reserved for every cell at `Reset`, so
    // the rectangles never move while the chips are read.
    using Cell_t = const My::SRectS<long>*;

    std::vector<My::SRectS<long>> Rects;
    int32_t Count = 0;
    Cell_t Cells[Side * Side]{};

    void Reset();
    // The cell (x, y) of a sheet cut in chips of `size` pixels, its rectangle made on first
    // use; none for cells (0, 0), (1, 0) and cells outside the sheet.
    const Cell_t* Use(int32_t x, int32_t y, int32_t size);
};

struct SChip {
    using Cell_t = const CChipRectTable::Cell_t*;

    My::SPoint2D<float> Pos;  // top-left corner in map pixels
    Cell_t Main = nullptr;
    Cell_t Under = nullptr;
    Cell_t Over = nullptr;
    Cell_t Front = nullptr;
    uint8_t Scroll = 0;  // low 4 bits horizontal, high 4 bits vertical scroll code
    uint8_t ColEnabled = 0;
    uint8_t ColSide = 0;  // direction bits: 1 up, 2 down, 4 left, 8 right
    My::SRect<float> ColRect;
};

struct SGate {
    enum : int32_t { TypeGate = 1 | 2, TypeEntry = 4 };

    int32_t Id = -1;
    int32_t Type = 0;
    int32_t DestMap = -1;
    int32_t DestLink = -1;
    My::SRectS<float> Area;
    My::SPoint2D<float> Point;
    int32_t Dir = 0;  // the low 8 bits are direction bits
};

struct SChipCollision {
    uint8_t Enabled = 0;
    uint8_t Side = 0;
    My::SRect<float> Rect;  // relative to the chip's top-left corner
};

class CCollisionData {
public:
    std::map<int32_t, SChipCollision> Records;
    std::map<int32_t, const SChipCollision*> Cells;

    // The key of chip-sheet cell (column x, row y): (y << 16) | x, wrapped to 32 bits.
    static int32_t Key(int32_t x, int32_t y) {
        return static_cast<int32_t>((static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x));
    }
    // Both keep the first record of an id or cell.
    void Add(int32_t id, uint8_t enabled, uint8_t side, const My::SRect<float>& rect);
    void Attach(int32_t id, int32_t row, int32_t column);
    // The record attached to the key; the zero record when none is.
    const SChipCollision& Lookup(int32_t key) const;
};

struct SScrollArea {
    int32_t Left = -1;
    bool LeftFollow = false;
    int32_t Right = -1;
    bool RightFound = false;
    int32_t Top = -1;
    bool TopFound = false;
    int32_t Bottom = -1;
    bool BottomFollow = false;
};

// Rows Top to Bottom - 1 and in each the columns Left to Right - 1.
struct SChipRange {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool Empty() const { return Left >= Right || Top >= Bottom; }
};

class CInterface {
public:
    enum : int32_t {
        PriorityUnder = 40000,
        PriorityMain = 50000,
        PriorityOver = 60000,
        PriorityFront = 70000,
    };
    // What a map.dat may ask for: larger grids and chips are refused before any allocation.
    static constexpr int64_t MaxChips = int64_t{1} << 22;
    static constexpr int32_t MaxChipSize = 1024;

    int32_t Width = 0;
    int32_t Height = 0;
    float ChipSize = 0.0f;
    float InvChipSize = 0.0f;
    My::DX::Graphics::Texture::CTexture* LayerMain = nullptr;
    My::DX::Graphics::Texture::CTexture* LayerUnder = nullptr;
    My::DX::Graphics::Texture::CTexture* LayerOver = nullptr;
    My::DX::Graphics::Texture::CTexture* LayerFront = nullptr;
    std::map<int32_t, SGate> Links;
    // `Height` rows of `Width` chips, row 0 at the top; empty when no map is loaded.
    std::vector<std::unique_ptr<SChip[]>> Chips;

    // Reads ./data/dat/<stage folder>/map.dat; false (logged, map cleared) on failure.
    bool Load(int32_t stage);
    // Empties the map; keeps the grid and chip sizes for the next Load.
    void Clear();

    bool HasChips() const { return !Chips.empty(); }
    const SChip& At(int32_t row, int32_t column) const { return Chips[row][column]; }

    // The chips under the camera's eased position, at most 21 x 16 of them.
    void Draw() const;
    // How the current shape is pushed out of the blocking chips; moves nothing.
    My::SHitResult Collide(const My::SShape& current, const My::SShape& previous) const;
    // The chips that Collide visits for a shape: those under its bounding box, a box edge on a
    // chip boundary taking in the chip beyond it, and always the box's first row and column
    // when the box starts inside the map.
    SChipRange CollideRange(const My::SShape& shape) const;
    // The scroll area around the point, searched within the chips under the view (or over the
    // whole map). A point outside the map gives every index -1 and every flag false.
    SScrollArea FindScrollArea(const My::SRect<float>& view, const My::SPoint2D<float>& point,
                               bool wholeMap) const;
};

// The one stage map and its chip-rect table.
CInterface& Map();
CChipRectTable& ChipRects();

// The collision set the stage script is building; none when there is none.
CCollisionData* CollisionData();
void NewCollisionData();
void DestroyCollisionData();

// "./data/dat/" + the first folder whose number after its last "_" is the stage + "/map.dat";
// empty when none matches.
std::wstring FindStagePath(int32_t stage);
// The same folder lookup with another file name (e.g. L"/maketable.dat").
std::wstring FindStageFile(int32_t stage, const std::wstring& file);

// Registers the script class "StageMap" in the root table of the binding machine.
void Register_Sq();

// Gates and entries against any object record with the game's fields (`Col.Details[i]
// .WorldShape`, `Pos`, `Dir`), so that the stage map does not depend on the object system.
bool GateTouches(const SGate& gate, const My::SRect<float>& rect);

// The first gate, in ascending id, that one of the object's collision details touches.
template <class TObject>
const SGate* FindGate(const TObject& object) {
    for (const auto& [id, gate] : Map().Links) {
        if (!(gate.Type & SGate::TypeGate)) continue;
        for (const auto& detail : object.Col.Details) {
            if (GateTouches(gate, detail.WorldShape.Rect)) return &gate;
        }
    }
    return nullptr;
}

// The entry link of the id, or none when there is none or it is no entry.
const SGate* FindEntry(int32_t id);

// Puts the object at the entry link of the id; an unknown id or a link that is no entry
// leaves it where it is.
template <class TObject>
void PlaceAtEntry(int32_t id, TObject& object) {
    if (const SGate* entry = FindEntry(id)) {
        object.Pos = entry->Point;
        object.Dir = static_cast<decltype(object.Dir)>(entry->Dir & 0xFF);
    }
}

}  // namespace StageMap
