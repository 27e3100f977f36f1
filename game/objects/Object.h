// The objects on the stage and the service that owns their pools and runs the three passes.
//
// `IObject` is a pool task followed by a parameter record; `CObject` (every ordinary object)
// lives in task list 1, `CPlayer` in task list 0, and each gives its slot back to its list
// when deleted. The passes walk every active ring from its oldest task; tasks appended during a
// walk come before the head and are visited in the same pass.
//
// Script callbacks are called through `ICallbacks`, installed by the object script API with
// `SetCallbacks` (its implementation forwards to the script face's calls): it knows how an
// object is handed to a script. Without one installed no callback runs, so the engine builds
// and is tested without the script face.
#pragma once

#include <cstdint>
#include <new>
#include <string>

#include "game/objects/ObjectParam.h"
#include "game/objects/Task.h"

namespace My::DX::Graphics::Texture {
class CTexture;
}

namespace GameObject {

class IObject;
class CPlayer;

// How the engine calls a set callback. An implementation reports a script error itself and
// returns; the step goes on. Objects arrive by reference and may be created (never deleted)
// by the call. The callback may replace the very function it was given (a script assigning
// `Action`), so an implementation pushes `f` before the call and does not read it after.
class ICallbacks {
public:
    virtual ~ICallbacks() = default;
    // Init, Move, Draw and Dead: the object as an "IObject".
    virtual void Call(const My::Squirrel::CFunction& f, IObject& object) = 0;
    // The player's Move: the player as a "CPlayer".
    virtual void CallPlayer(const My::Squirrel::CFunction& f, CPlayer& player) = 0;
    // Col: the attacker, the victim and copies of the two details.
    virtual void CallCol(const My::Squirrel::CFunction& f, IObject& attacker, IObject& victim,
                         const SDetail& attackerDetail, const SDetail& victimDetail) = 0;
    // ColTreatMap: the solid, the mover and the side bits (0 to 15).
    virtual void CallColTreatMap(const My::Squirrel::CFunction& f, IObject& solid, IObject& mover,
                                 std::int32_t sides) = 0;
    // The object is being destroyed: after its Dead callback, before its record goes; its
    // references already resolve to null.
    virtual void Forget(IObject& object) = 0;
};

// The installed callbacks (none: callbacks are not called).
void SetCallbacks(ICallbacks* callbacks);
ICallbacks* Callbacks();

class IObject : public ITask, public IObjectParam {
public:
    // The alive area, relative to the camera: the screen with 64 pixels on every side.
    static constexpr float AliveLeft = -64.0f, AliveTop = -64.0f, AliveRight = 704.0f,
                           AliveBottom = 544.0f;
    static constexpr float BlinkAlpha = 0.2f;

    // Appended to the list's active ring (when given), built from the template, `Init` run,
    // world shapes updated. The list index is that of the pool the object's memory came from.
    IObject(std::int32_t list, const IObjectParam& templ, const My::SPoint2D<float>& pos,
            std::int8_t dir, const SFreeParam* freeParam);
    // A default record in a slot of the list, in no ring: never visited by the passes.
    explicit IObject(std::int32_t list);
    ~IObject() override;

    virtual void Move();
    virtual void Collide();
    virtual void Draw();
    virtual void DrawCollision(My::DX::Graphics::Texture::CTexture& rect,
                               My::DX::Graphics::Texture::CTexture& circle);
    // The hit rule, on the attacker.
    virtual void Hit(IObject& victim, const SDetail& attackerDetail, const SDetail& victimDetail);

    // The attacker's Col callback with copies of the details.
    void CallCol(IObject& victim, const SDetail& attackerDetail, const SDetail& victimDetail);
    // Enters the object in the cells of its `CellMask`.
    void RegisterToGrid();
    // Pushes the mover out of one solid detail; details by index, re-read after each callback.
    static void PushOut(IObject& mover, IObject& solid, std::size_t moverDetail,
                        std::size_t solidDetail);

    std::int32_t ListIndex() const { return m_List; }
    std::int32_t SlotIndex() const { return m_Slot; }
    std::uint32_t Stamp() const;

protected:
    void PreMove();
    // UpdateWorld, UpdateCells, RegisterToGrid.
    void UpdateCollision();
    // The map collision of every ColMap detail.
    void MapStep();
    bool IsOutOfAliveArea();

public:
    // Gives the slot back to the list (a deleted object, or a construction that failed).
    static void FreeSlot(std::int32_t list, void* p);

private:
    void Enter(std::int32_t list);
    std::int32_t m_List = -1;
    std::int32_t m_Slot = -1;
};

class CObject : public IObject {
public:
    static constexpr std::int32_t List = 1;

    CObject(const IObjectParam& templ, const My::SPoint2D<float>& pos, std::int8_t dir,
            const SFreeParam* freeParam)
        : IObject(List, templ, pos, dir, freeParam) {}
    CObject() : IObject(List) {}
    ~CObject() override;

    // Memory from task list 1; null when the pool is full (no object is built then).
    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t, void* slot) noexcept { return slot; }
    static void operator delete(void* p) noexcept;
    static void operator delete(void*, void*) noexcept {}
};

class CPlayer : public IObject {
public:
    static constexpr std::int32_t List = 0;

    float MaxHP = 10000.0f;
    float MaxMP = 300.0f;
    float ChargeMP = 0.0f;
    float ErosionMP = 0.0f;
    bool Fatal = false;

    explicit CPlayer(const IObjectParam& templ);
    CPlayer() : IObject(List) {}
    ~CPlayer() override;

    void Move() override;

    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t, void* slot) noexcept { return slot; }
    static void operator delete(void* p) noexcept;
    static void operator delete(void*, void*) noexcept {}
};

// The object lists: the pools, the passes and the bodies of the object functions scripts call.
class CInterface {
public:
    CInterface() = delete;

    struct SEntry {
        std::uint32_t SlotSize;
        std::uint32_t Count;
    };

    // Lists from the entries up to the first with a zero field; the list count is the number
    // of lists made, also after an allocation failure (which is logged).
    static void New(const SEntry* entries);
    static void Release();
    static void ReleaseActiveTasks();
    static void Move();
    static void Collide();
    static void Draw();

    static CObjectList FindActive(const std::wstring& name);
    // Reset to the defaults each time it is handed out, so what one caller wrote in it is gone
    // for the next.
    static IObjectParam& GetDummyParam();
    // Releases what scripts stored in the dummy (call before their machine closes).
    static void ResetDummy();

    static std::int32_t ListCount() { return s_ListCount; }
    static TaskSystem::CTaskList* List(std::int32_t index) {
        return index >= 0 && index < s_ListCount ? s_Lists[index] : nullptr;
    }
    // A release is deleting objects: creating one now answers none (and is logged).
    static bool Releasing() { return s_Releasing; }

    // The bodies of the script functions; "answers the dummy" is a null result where a pointer
    // is answered.
    static IObjectParam& FindIObjectParam(const std::wstring& name);
    static CObjectList ActiveObject(const std::wstring& name) { return FindActive(name); }
    static IObjectParam& GetPlayer();
    static IObjectParam& CreateObjectFromName(const std::wstring& name,
                                              const My::SPoint2D<float>& pos, std::int8_t dir);
    static IObjectParam& CreateObjectFromParam(const IObjectParam& param,
                                               const My::SPoint2D<float>& pos, std::int8_t dir);
    // A CObject in a slot of list 1, appended to its ring; null when none could be made (no
    // slot, or a release is running).
    static CObject* Create(const IObjectParam& templ, const My::SPoint2D<float>& pos,
                           std::int8_t dir, const SFreeParam* freeParam);
    // The player of list 0 from the template; null when none could be made.
    static CPlayer* CreatePlayer(const IObjectParam& templ);

private:
    static void DeleteAll(bool freeLists);
    static inline std::int32_t s_ListCount = 0;
    static inline TaskSystem::CTaskList** s_Lists = nullptr;
    static inline bool s_Releasing = false;
};

// Whether the stage has started (set by the game flow once the stage's fade-in has ended);
// before that the player falls and its Move callback does not run.
extern bool StageStarted;

}  // namespace GameObject
