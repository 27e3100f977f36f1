// Object collision: the details (one circle or rectangle placed relative to the object, with
// the roles it plays), the collision set every object carries, and the broad-phase grids over
// the camera view that pass 1 and pass 2 register objects in.
//
// Detail roles, the ColFlag bits: TreatMap (1) a solid that pushes other objects out, ColMap
// (2) collides with the map and is pushed out of solids, ColObj (4) a hurtbox that can be hit.
// The set's `Flag` adds two bits only scripts set: 8 dies when a detail was pushed out this
// frame, 0x10 dies when `ColDir` has any of the bits 1 to 8 at the draw step.
//
// Callbacks run from the passes may clear, push or replace the sets being walked, so the
// walks go by index, check the bounds on every step and keep no reference to a detail across a
// callback.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/Shape.h"
#include "framework/script/BindClassBase.h"

namespace GameObject {

class IObject;

enum EColFlag : std::int32_t {
    ColFlagTreatMap = 1,
    ColFlagColMap = 2,
    ColFlagColObj = 4,
    ColFlagDieOnPushOut = 8,
    ColFlagDieOnColDir = 0x10,
};

struct SDetail : My::Squirrel::CBindClassBase {
    My::SShape LocalShape;
    // Its type is set at construction; the updates only move the member of that type.
    My::SShape WorldShape;
    My::SShape OldShape;
    My::SPoint2D<float> WorldCenter;
    std::int32_t Damage = 0;
    std::int32_t Target = 0;
    std::int32_t Flag = 0;
    std::uint8_t HitDir = 0;

    SDetail() = default;
    explicit SDetail(const My::SCircle<float>& circle);
    explicit SDetail(const My::SRect<float>& rect);
    // The centre of a copy is unknown until the next world update.
    SDetail(const SDetail& o);
    SDetail& operator=(const SDetail& o);
};

class SCollision : public My::Squirrel::CBindClassBase {
public:
    using SDetail = GameObject::SDetail;

    std::vector<SDetail> Details;
    std::int32_t TargetMask = 0;
    std::int32_t Flag = 0;
    std::int32_t CellMask = 0;  // bit row * 4 + column of the cells covered this frame
    bool Valid = false;
    std::int32_t InversionDir = 0;
    std::int32_t InvincibleFrame = -1;
    // Visit mark of the two passes; compared, never followed.
    const IObject* LastTester = nullptr;

    SCollision() = default;
    // No visit mark is copied.
    SCollision(const SCollision& o);
    // The visit mark is the object's, not the set's: a set written over this one (a script
    // replacing an object's `Col` inside a pass) leaves the mark as it was.
    SCollision& operator=(const SCollision& o);

    void Clear();
    void PushDetail(const SDetail& detail);
    // Start of a frame: no visit mark, old shapes := world shapes, no push-out sides.
    void SaveOld();
    // World shapes and centres from the object's position, X scale, angle and facing.
    void UpdateWorld(const IObject& object);
    // The cells of the world shapes, against the camera's view position.
    void UpdateCells();
    // Moves every world shape and centre by the correction on the axes the side bits name.
    void Shift(std::int32_t sides, const My::SPoint2D<float>& correction);
    // The push-out pass of the set's owner against the solids of its cells.
    void TestPushOut(IObject& mover);
    // The hit pass of the set's owner against the hurtboxes of its cells.
    void TestHits(IObject& attacker);
    // Flag 8 and some detail pushed out this frame.
    bool IsAnyDetailHit() const;
};

// The two broad-phase grids, 4 x 3 cells of 160 pixels from the camera's view position.
class CCellGrid {
public:
    static constexpr int Columns = 4;
    static constexpr int Rows = 3;
    static constexpr int Cells = Columns * Rows;
    static constexpr int CellSlots = 100;
    static constexpr float CellSize = 160.0f;

    // An entry names a pool slot and the stamp of the object registered there, so an entry left
    // by an object destroyed since reads as empty.
    struct SEntry {
        IObject* Object = nullptr;
        std::uint32_t Stamp = 0;
        std::int32_t List = -1;
        std::int32_t Slot = -1;
    };
    struct SCell {
        SEntry Slots[CellSlots];
        std::int32_t Count = 0;
    };
    enum EGrid { Hurtbox = 0, Solid = 1 };

    CCellGrid() = delete;

    // Every slot empty and every count 0.
    static void Clear();
    // Start of pass 2: an end mark after each cell's entries and every count back to 0.
    static void Terminate();
    // Appends to the cell; a full cell takes nothing, silently (its count restarts at the next
    // pass 2).
    static void Append(EGrid grid, int cell, IObject& object);
    // The live object an entry names, or null (empty, end mark, destroyed since).
    static IObject* Entry(EGrid grid, int cell, int slot);
    static const SCell& Cell(EGrid grid, int cell) { return s_Cells[grid][cell]; }

private:
    static SCell s_Cells[2][Cells];
};

}  // namespace GameObject
