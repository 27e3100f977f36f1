/*
 * Places each object's collision shapes in the world, sorts objects into camera-relative grid
 * cells, then resolves push-outs and hits between objects that share a cell. The steps feed one
 * another: SaveOld keeps the previous shapes, UpdateWorld writes the new ones, UpdateCells turns
 * them into CellMask, and RegisterToGrid and the two passes read that mask. A pass walks the cells
 * of its own object, drops entries whose stamp no longer matches, and compares details pair by
 * pair. Both passes share the LastTester mark, which keeps an object listed in several cells from
 * being tested repeatedly and has to be cleared when a pass ends.
 */
#include "game/objects/Collision.h"

#include <cmath>

#include "framework/HitCells.h"
#include "game/objects/Object.h"
#include "game/objects/World.h"

namespace GameObject {

namespace {

constexpr float kTwoPi = 6.2831855f;

// The objects a pass has marked, to clear their marks afterwards. At most every slot of the
// twelve cells; reserved once, so a pass allocates nothing.
std::vector<CCellGrid::SEntry>& Visited() {
    static std::vector<CCellGrid::SEntry> visited = [] {
        std::vector<CCellGrid::SEntry> v;
        v.reserve(CCellGrid::Cells * CCellGrid::CellSlots);
        return v;
    }();
    return visited;
}

// Resolves an entry without touching the object: the pointer is handed out only once the slot's
// current stamp equals the recorded one. The valid slot range ends at Count() + 2 because slots 0
// and 1 head the pool's rings. An empty entry has Slot -1 and gives null.
IObject* Live(const CCellGrid::SEntry& e) {
    TaskSystem::CTaskList* list = CInterface::List(e.List);
    if (!list || e.Slot < 0 || e.Slot >= list->Count() + 2 || list->Stamp(e.Slot) != e.Stamp)
        return nullptr;
    return e.Object;
}

CCellGrid::SEntry EntryOf(IObject& object) {
    return CCellGrid::SEntry{&object, object.Stamp(), object.ListIndex(), object.SlotIndex()};
}

// Marks are compared by address, so one left behind would make the next pass of the same object,
// of either kind, skip its target. Going through Live keeps the write away from objects that a
// callback destroyed during the pass.
void ClearVisitMarks(std::vector<CCellGrid::SEntry>& visited) {
    for (const CCellGrid::SEntry& e : visited) {
        if (IObject* o = Live(e)) o->Col.LastTester = nullptr;
    }
    visited.clear();
}

// Signed 8-bit direction bits widened with their sign.
inline std::int32_t Wide(std::int8_t v) {
    return static_cast<std::int32_t>(v);
}

std::int8_t CellIndex(float offset) {
    const float f = offset * (1.0f / CCellGrid::CellSize);
    // Truncated toward zero; values beyond 32 bits saturate before the 8-bit cut.
    std::int32_t i;
    // Converting NaN or an out-of-range float to an integer is undefined in C++, hence the tests
    // before the cast.
    if (std::isnan(f))
        i = 0;
    else if (f >= 2147483647.0f)
        i = INT32_MAX;
    else if (f <= -2147483648.0f)
        i = INT32_MIN;
    else
        i = static_cast<std::int32_t>(f);
    return static_cast<std::int8_t>(i);
}

inline int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Details and sets.

SDetail::SDetail(const My::SCircle<float>& circle) {
    LocalShape.Type = My::SShape::TypeCircle;
    LocalShape.Circle = circle;
    // UpdateWorld chooses its branch by the local type and never writes the world type, so both
    // must agree from here on. OldShape receives its type when SaveOld copies the world shape.
    WorldShape.Type = My::SShape::TypeCircle;
}

SDetail::SDetail(const My::SRect<float>& rect) {
    LocalShape.Type = My::SShape::TypeRect;
    LocalShape.Rect = rect;
    WorldShape.Type = My::SShape::TypeRect;
}

SDetail::SDetail(const SDetail& o)
    : CBindClassBase(),
      LocalShape(o.LocalShape),
      WorldShape(o.WorldShape),
      OldShape(o.OldShape),
      Damage(o.Damage),
      Target(o.Target),
      Flag(o.Flag),
      HitDir(o.HitDir) {}

// The centre is reset rather than copied, so it doesn't match the assigned world shape until
// UpdateWorld runs again.
SDetail& SDetail::operator=(const SDetail& o) {
    LocalShape = o.LocalShape;
    WorldShape = o.WorldShape;
    OldShape = o.OldShape;
    WorldCenter = My::SPoint2D<float>();
    Damage = o.Damage;
    Target = o.Target;
    Flag = o.Flag;
    HitDir = o.HitDir;
    return *this;
}

SCollision::SCollision(const SCollision& o)
    : CBindClassBase(),
      Details(o.Details),
      TargetMask(o.TargetMask),
      Flag(o.Flag),
      CellMask(o.CellMask),
      Valid(o.Valid),
      InversionDir(o.InversionDir),
      InvincibleFrame(o.InvincibleFrame) {}

// Were the mark overwritten during a pass, an object already tested could be met again in another
// cell and struck twice.
SCollision& SCollision::operator=(const SCollision& o) {
    if (this == &o) return *this;
    Details = o.Details;
    TargetMask = o.TargetMask;
    Flag = o.Flag;
    CellMask = o.CellMask;
    Valid = o.Valid;
    InversionDir = o.InversionDir;
    InvincibleFrame = o.InvincibleFrame;
    return *this;
}

// Unlike assignment, this drops the visit mark too. InvincibleFrame -1 means not invincible, since
// Hit blocks damage only for values above 0.
void SCollision::Clear() {
    Details.clear();
    TargetMask = Flag = CellMask = 0;
    Valid = false;
    InversionDir = 0;
    InvincibleFrame = -1;
    LastTester = nullptr;
}

void SCollision::PushDetail(const SDetail& detail) {
    Valid = true;
    // Only the three role bits rise from a detail to the set: a detail Flag of 0xE adds 6, leaving
    // bit 8 out. Flag and TargetMask are unions over the details pushed, so they can reject an
    // object early but each detail must still be checked.
    Flag |= detail.Flag & (ColFlagTreatMap | ColFlagColMap | ColFlagColObj);
    TargetMask |= detail.Target;
    Details.push_back(detail);
}

// Has to run before UpdateWorld; afterwards the old and new shapes would be equal and the push-out
// would lose the movement between them.
void SCollision::SaveOld() {
    LastTester = nullptr;
    for (SDetail& d : Details) {
        d.OldShape = d.WorldShape;
        d.HitDir = 0;
    }
}

void SCollision::UpdateWorld(const IObject& object) {
    // The X scale serves both axes, so a circle stays a circle and Scale2D.Y has no effect on
    // collision.
    const float s = object.Scale2D.X;
    const std::int32_t dir = Wide(object.Dir);
    // InversionDir only decides whether to mirror; the axes then come from all of the facing bits.
    // With InversionDir 4, a facing of 4 mirrors X, but a facing of 5 mirrors both X and Y.
    const bool mirror = (InversionDir & dir) != 0;
    const bool mirrorX = mirror && (dir & 0xC) != 0;
    const bool mirrorY = mirror && (dir & 3) != 0;
    for (SDetail& d : Details) {
        if (d.LocalShape.Type == My::SShape::TypeCircle) {
            const My::SCircle<float>& c = d.LocalShape.Circle;
            My::SPoint2D<float> centre = object.Pos;
            if (c.X != 0.0f || c.Y != 0.0f) {
                const float sx = s * c.X, sy = s * c.Y;
                const float dist = std::sqrt(sx * sx + sy * sy);
                // Angle counts in turns, and the added quarter turn means a local offset of (10,
                // 0) at Angle 0 and scale 1 lands at (0, 10) from the object's position.
                const float theta = std::atan2(c.Y, c.X) + (object.Angle + 0.25f) * kTwoPi;
                const float fx = mirrorX ? -1.0f : 1.0f;
                const float fy = mirrorY ? -1.0f : 1.0f;
                // Mirroring follows the rotation, so it flips the already turned offset along the
                // world axes.
                centre.X = object.Pos.X + std::cos(theta) * dist * fx;
                centre.Y = object.Pos.Y + std::sin(theta) * dist * fy;
            }
            d.WorldShape.Circle.Set(centre.X, centre.Y, c.R * s);
            d.WorldCenter = centre;
        } else if (d.LocalShape.Type == My::SShape::TypeRect) {
            // Rectangles stay aligned to the axes: Angle is not applied to them, only scale and
            // mirroring.
            const My::SRect<float>& l = d.LocalShape.Rect;
            float sx = l.Sx * s, sy = l.Sy * s, ex = l.Ex * s, ey = l.Ey * s;
            // Negating alone would reverse the edges, so they also swap: 10 to 30 becomes -30 to
            // -10. UpdateCells needs start before end, or its loops would cover no cell.
            if (mirrorX) {
                const float t = sx;
                sx = -ex;
                ex = -t;
            }
            if (mirrorY) {
                const float t = sy;
                sy = -ey;
                ey = -t;
            }
            My::SRect<float>& w = d.WorldShape.Rect;
            w.Set(sx + object.Pos.X, sy + object.Pos.Y, ex + object.Pos.X, ey + object.Pos.Y);
            d.WorldCenter.Set((w.Sx + w.Ex) * 0.5f, (w.Sy + w.Ey) * 0.5f);
        }
    }
}

// Marks the cells under each shape's bounding box. With the view at the origin, a box spanning X
// 150 to 330 and Y 170 to 200 covers columns 0 to 2 of row 1, which sets bits 4 to 6, a mask of
// 0x70.
void SCollision::UpdateCells() {
    CellMask = 0;
    const My::SPoint2D<float>& view = World::ViewPos();
    for (const SDetail& d : Details) {
        My::SRect<float> box;
        if (d.LocalShape.Type == My::SShape::TypeCircle) {
            const My::SCircle<float>& c = d.WorldShape.Circle;
            box.Set(c.X - c.R, c.Y - c.R, c.X + c.R, c.Y + c.R);
        } else if (d.LocalShape.Type == My::SShape::TypeRect) {
            box = d.WorldShape.Rect;
        } else {
            continue;
        }
        // Clamping puts a box just outside the view into the border cells instead of dropping it,
        // so such objects still meet each other there.
        const int c0 = Clamp(CellIndex(box.Sx - view.X), 0, CCellGrid::Columns - 1);
        const int c1 = Clamp(CellIndex(box.Ex - view.X), 0, CCellGrid::Columns - 1);
        const int r0 = Clamp(CellIndex(box.Sy - view.Y), 0, CCellGrid::Rows - 1);
        const int r1 = Clamp(CellIndex(box.Ey - view.Y), 0, CCellGrid::Rows - 1);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) CellMask |= 1 << (r * CCellGrid::Columns + c);
        }
    }
}

// Moves the whole set because the object moved as one; a correction on an axis without a side bit
// is ignored. Bits 1 and 2 are vertical, 4 and 8 horizontal. OldShape and CellMask stay as they
// were.
void SCollision::Shift(std::int32_t sides, const My::SPoint2D<float>& c) {
    const bool vertical = (sides & 3) != 0, horizontal = (sides & 0xC) != 0;
    for (SDetail& d : Details) {
        My::SShape& w = d.WorldShape;
        if (vertical) {
            if (w.Type == My::SShape::TypeCircle)
                w.Circle.Y += c.Y;
            else if (w.Type == My::SShape::TypeRect)
                w.Rect.Sy += c.Y, w.Rect.Ey += c.Y;
            d.WorldCenter.Y += c.Y;
        }
        if (horizontal) {
            if (w.Type == My::SShape::TypeCircle)
                w.Circle.X += c.X;
            else if (w.Type == My::SShape::TypeRect)
                w.Rect.Sx += c.X, w.Rect.Ex += c.X;
            d.WorldCenter.X += c.X;
        }
    }
}

// The sides come from PushOut, whether a solid or the map step caused them; strikes found by
// TestHits leave HitDir alone.
bool SCollision::IsAnyDetailHit() const {
    if (!(Flag & ColFlagDieOnPushOut)) return false;
    for (const SDetail& d : Details) {
        if (d.HitDir & 0xF) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The two passes. Callbacks may change either set, so every detail is read through its index
// after a bounds check, and the loops test the sizes again on every step.

void SCollision::TestPushOut(IObject& mover) {
    if (!mover.Col.Valid || !(mover.Col.Flag & ColFlagColMap)) return;
    std::vector<CCellGrid::SEntry>& visited = Visited();
    visited.clear();
    // Taken once, so a callback that clears or replaces the mover's set doesn't change which cells
    // are walked.
    const std::int32_t cells = mover.Col.CellMask;
    for (int cell = 0; cell < CCellGrid::Cells; ++cell) {
        if (!(cells & (1 << cell))) continue;
        const CCellGrid::SCell& list = CCellGrid::Cell(CCellGrid::Solid, cell);
        for (int slot = 0; slot < CCellGrid::CellSlots; ++slot) {
            const CCellGrid::SEntry entry = list.Slots[slot];
            // Entries are packed from slot 0, so the first empty one ends the cell. The walk
            // relies on this end mark and not on Count, which may already have restarted.
            if (!entry.Object) break;
            IObject* solid = Live(entry);
            // The null test must come first, as the others read the object. The mover can be
            // listed as a solid itself and has to be skipped.
            if (!solid || !solid->Valid || solid == &mover || solid->Col.LastTester == &mover ||
                !solid->Col.Valid)
                continue;
            solid->Col.LastTester = &mover;
            visited.push_back(entry);
            for (std::size_t i = 0; i < mover.Col.Details.size(); ++i) {
                for (std::size_t j = 0;
                     i < mover.Col.Details.size() && j < solid->Col.Details.size(); ++j) {
                    if ((mover.Col.Details[i].Flag & ColFlagColMap) &&
                        (solid->Col.Details[j].Flag & ColFlagTreatMap)) {
                        IObject::PushOut(mover, *solid, i, j);
                    }
                }
            }
        }
    }
    ClearVisitMarks(visited);
}

// Calls Hit for every overlapping pair of details, not once per victim: two attacking details over
// one hurtbox strike twice. The visit mark only prevents repeats through further cells.
void SCollision::TestHits(IObject& attacker) {
    if (!attacker.Col.Valid) return;
    // A separate list: Col callbacks never start a push-out pass, but keep the two apart.
    static std::vector<CCellGrid::SEntry> visited = [] {
        std::vector<CCellGrid::SEntry> v;
        v.reserve(CCellGrid::Cells * CCellGrid::CellSlots);
        return v;
    }();
    visited.clear();
    const std::int32_t cells = attacker.Col.CellMask;
    for (int cell = 0; cell < CCellGrid::Cells; ++cell) {
        if (!(cells & (1 << cell))) continue;
        const CCellGrid::SCell& list = CCellGrid::Cell(CCellGrid::Hurtbox, cell);
        for (int slot = 0; slot < CCellGrid::CellSlots; ++slot) {
            const CCellGrid::SEntry entry = list.Slots[slot];
            if (!entry.Object) break;
            IObject* victim = Live(entry);
            // TargetMask is a quick rejection. If two details target 1 and 4, the mask is 5 and a
            // victim of type 4 passes here, but the first detail is still refused by its own
            // Target below.
            if (!victim || !victim->Valid || victim == &attacker ||
                victim->Col.LastTester == &attacker || !victim->Col.Valid ||
                (attacker.Col.TargetMask & Wide(victim->ObjectType)) == 0) {
                continue;
            }
            victim->Col.LastTester = &attacker;
            visited.push_back(entry);
            for (std::size_t i = 0; i < attacker.Col.Details.size(); ++i) {
                for (std::size_t j = 0;
                     i < attacker.Col.Details.size() && j < victim->Col.Details.size(); ++j) {
                    const SDetail& a = attacker.Col.Details[i];
                    const SDetail& v = victim->Col.Details[j];
                    if ((a.Target & Wide(victim->ObjectType)) && (v.Flag & ColFlagColObj) &&
                        a.WorldShape.HitCheck(v.WorldShape)) {
                        // Copies: the callbacks of the hit may change both sets.
                        const SDetail attackerDetail(a), victimDetail(v);
                        attacker.Hit(*victim, attackerDetail, victimDetail);
                    }
                }
            }
        }
    }
    ClearVisitMarks(visited);
}

// Resolves one pair of details, moves the mover out, runs the callbacks, then tests the mover
// against the map, since the push may have driven it into a wall. Without a blocked side nothing
// happens, callbacks included.
void IObject::PushOut(IObject& mover, IObject& solid, std::size_t i, std::size_t j) {
    if (i >= mover.Col.Details.size() || j >= solid.Col.Details.size()) return;
    // Copies: the callbacks below may change both sets.
    const SDetail d(mover.Col.Details[i]);
    const SDetail p(solid.Col.Details[j]);
    My::CHitCells cells;
    cells.ObjectMode = true;
    cells.AddObjectBlocker(d.WorldShape.Rect, p.WorldShape.Rect, d.OldShape.Rect, p.OldShape.Rect);
    const My::SHitResult r = cells.Resolve(d.WorldShape, d.OldShape, false, 0.0f);
    if (r.Sides == 0) return;
    if (r.Sides & 3) mover.Pos.Y += r.Correction.Y;
    if (r.Sides & 0xC) mover.Pos.X += r.Correction.X;
    // Sides and hit bits are gathered with OR, so contacts with several solids add up.
    mover.ColMat = static_cast<std::int8_t>(mover.ColMat | r.HitMask);
    mover.ColDir = static_cast<std::int8_t>(mover.ColDir | r.Sides);
    // Shapes follow the position before a callback runs, so scripts and the pairs tested later see
    // the corrected place.
    mover.Col.Shift(r.Sides, r.Correction);
    // Index i is still valid here because no callback has run since the bounds check.
    mover.Col.Details[i].HitDir |= r.Sides;
    if (!solid.Action.ColTreatMap.IsNull()) {
        if (ICallbacks* callbacks = Callbacks())
            callbacks->CallColTreatMap(solid.Action.ColTreatMap, solid, mover, r.Sides);
    }
    // The solid strikes the mover.
    if ((d.Target & Wide(solid.ObjectType)) && (p.Flag & ColFlagColObj)) solid.Hit(mover, p, d);
    // Each correction shifts all details before the next is tested. If the first is lifted by 3, a
    // second one equally deep has risen by 3 as well and isn't corrected twice.
    for (std::size_t e = 0; e < mover.Col.Details.size(); ++e) {
        if (!(mover.Col.Details[e].Flag & ColFlagColMap)) continue;
        const My::SHitResult m =
            World::MapCollide(mover.Col.Details[e].WorldShape, mover.Col.Details[e].OldShape);
        if (m.Sides == 0) continue;
        if (m.Sides & 3) {
            mover.Pos.Y += m.Correction.Y;
            // A vertical map contact stops the fall or rise; the push by a solid above leaves
            // Speed unchanged.
            mover.Speed.Y = 0.0f;
        }
        if (m.Sides & 0xC) mover.Pos.X += m.Correction.X;
        mover.ColMat = static_cast<std::int8_t>(mover.ColMat | m.HitMask);
        mover.ColDir = static_cast<std::int8_t>(mover.ColDir | m.Sides);
        mover.Col.Details[e].HitDir |= m.Sides;
        mover.Col.Shift(m.Sides, m.Correction);
    }
}

// Damage needs a victim that isn't invincible and a positive Damage, but the Col callback runs
// either way.
void IObject::Hit(IObject& victim, const SDetail& a, const SDetail& v) {
    if (victim.Col.InvincibleFrame <= 0 && a.Damage > 0) {
        // Worked out wide and rounded to single precision only at the end: a guard too large
        // for a float still leaves a tiny positive x.
        const double attack = static_cast<double>(static_cast<std::int64_t>(Atk) * a.Damage);
        // With MP 100 and Def 10 the guard is about 1.05 * 10 = 10.5; Atk 7 and Damage 3 give 21,
        // so x is about 16. A Def of 0 with positive Atk divides to infinity, which still counts
        // as positive.
        const double guard = (static_cast<double>(victim.MP) * static_cast<double>(0.0005f) + 1.0) *
                             static_cast<double>(victim.Def);
        const float x = static_cast<float>(attack / guard * 8.0);
        // Any positive damage empties HP; the amount itself is not subtracted.
        if (x > 0.0f) victim.HP = 0.0f;
    }
    CallCol(victim, a, v);
}

void IObject::CallCol(IObject& victim, const SDetail& a, const SDetail& v) {
    if (Action.Col.IsNull()) return;
    ICallbacks* callbacks = Callbacks();
    if (!callbacks) return;
    // Copied here as well, so the script never works on details lying in a set that it may change.
    const SDetail attackerDetail(a), victimDetail(v);
    callbacks->CallCol(Action.Col, *this, victim, attackerDetail, victimDetail);
}

// Needs the CellMask of UpdateCells. The set's Flag decides, so one detail with a role is enough
// to list the object, and an object with both roles enters both grids.
void IObject::RegisterToGrid() {
    const std::int32_t cells = Col.CellMask;
    for (int cell = 0; cell < CCellGrid::Cells; ++cell) {
        if (!(cells & (1 << cell))) continue;
        if (Col.Flag & ColFlagColObj) CCellGrid::Append(CCellGrid::Hurtbox, cell, *this);
        if (Col.Flag & ColFlagTreatMap) CCellGrid::Append(CCellGrid::Solid, cell, *this);
    }
}

// ---------------------------------------------------------------------------------------------
// The grids.

CCellGrid::SCell CCellGrid::s_Cells[2][CCellGrid::Cells];

void CCellGrid::Clear() {
    for (auto& grid : s_Cells) {
        for (SCell& cell : grid) cell = SCell();
    }
}

// Restarts the counts yet leaves the entries readable: with 5 entries the mark goes into slot 5,
// and the next Append overwrites slot 0 while 1 to 4 remain. A full cell has no room for a mark,
// and there the walk stops at CellSlots.
void CCellGrid::Terminate() {
    for (auto& grid : s_Cells) {
        for (SCell& cell : grid) {
            if (cell.Count < CellSlots) cell.Slots[cell.Count] = SEntry();
            cell.Count = 0;
        }
    }
}

void CCellGrid::Append(EGrid grid, int cell, IObject& object) {
    SCell& c = s_Cells[grid][cell];
    if (c.Count >= CellSlots) return;
    // Count is always the next slot to write. The stamp is recorded now, which lets Live notice
    // later that the object has gone.
    c.Slots[c.Count++] = EntryOf(object);
}

// Count isn't consulted, so entries from before Terminate can still be read while their objects
// live.
IObject* CCellGrid::Entry(EGrid grid, int cell, int slot) {
    if (grid < 0 || grid > 1 || cell < 0 || cell >= Cells || slot < 0 || slot >= CellSlots)
        return nullptr;
    return Live(s_Cells[grid][cell].Slots[slot]);
}

}  // namespace GameObject
