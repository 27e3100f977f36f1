// The object system over its two pools, with callbacks that run C++ code in place of scripts:
// each callback is a distinct native closure of a real machine, and the test's callbacks run
// the lambda registered for that closure.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Log.h"
#include "framework/dx/graphics/Sprite.h"
#include "framework/dx/graphics/Texture.h"
#include "framework/script/Bind.h"
#include "framework/script/Squirrel.h"
#include "game/objects/MakeTable.h"
#include "game/objects/Object.h"
#include "game/objects/Register.h"
#include "game/objects/World.h"
#include "platform/fake/FakeRender.h"

namespace ObjectTest {

using namespace GameObject;
using Point = My::SPoint2D<float>;

// Stands in for the script side. Each call looks up the lambda by the closure's address and does
// nothing when none is registered, so a test may use a bare function as a callback.
class CNativeCallbacks final : public ICallbacks {
public:
    using ObjectFn = std::function<void(IObject&)>;
    using ColFn = std::function<void(IObject&, IObject&, const SDetail&, const SDetail&)>;
    using TreatFn = std::function<void(IObject&, IObject&, std::int32_t)>;

    void Call(const My::Squirrel::CFunction& f, IObject& object) override {
        if (auto it = Objects.find(Key(f)); it != Objects.end()) it->second(object);
    }
    void CallPlayer(const My::Squirrel::CFunction& f, CPlayer& player) override {
        // Counted before the lookup, so a player callback without a lambda counts as well.
        ++PlayerCalls;
        Call(f, player);
    }
    void CallCol(const My::Squirrel::CFunction& f, IObject& a, IObject& v, const SDetail& ad,
                 const SDetail& vd) override {
        if (auto it = Cols.find(Key(f)); it != Cols.end()) it->second(a, v, ad, vd);
    }
    void CallColTreatMap(const My::Squirrel::CFunction& f, IObject& solid, IObject& mover,
                         std::int32_t sides) override {
        if (auto it = Treats.find(Key(f)); it != Treats.end()) it->second(solid, mover, sides);
    }
    void Forget(IObject&) override { ++Forgotten; }

    // The address of the closure object serves as its identity. The maps store just this address
    // and hold no reference, so an entry is meaningful only while some CFunction keeps the closure
    // alive.
    static const void* Key(const My::Squirrel::CFunction& f) {
        return f.Function().GetObject()._unVal.pRefCounted;
    }

    std::map<const void*, ObjectFn> Objects;
    std::map<const void*, ColFn> Cols;
    std::map<const void*, TreatFn> Treats;
    int PlayerCalls = 0;
    int Forgotten = 0;
};

class CObjects : public ::testing::Test {
protected:
    // The machine is opened first because callbacks are closures made in it.
    void SetUp() override {
        My::Squirrel::CInterface::Open();
        // List 0 has one slot sized for the player and list 1 has Pool slots for objects. The zero
        // entry ends the table.
        const CInterface::SEntry entries[] = {{static_cast<std::uint32_t>(sizeof(CPlayer)), 1},
                                              {static_cast<std::uint32_t>(sizeof(CObject)), Pool},
                                              {0, 0}};
        CInterface::New(entries);
        SetCallbacks(&Host);
        World::SetCamera(Point(), Point());
        World::SetMapCollider(nullptr);
        CCellGrid::Clear();
        StageStarted = true;
        // Drops whatever the setup logged, so tests can compare the whole text.
        Log.Clear();
    }
    // The callbacks are removed after the pools, the register and the dummy are released, because
    // destroying an object calls Forget and may call Dead. The machine closes last, since records
    // hold functions and tables that belong to it.
    void TearDown() override {
        MakeTable::CInterface::Clear();
        CInterface::Release();
        CRegister::Release();
        CInterface::ResetDummy();
        SetCallbacks(nullptr);
        World::SetMapCollider(nullptr);
        My::Squirrel::CInterface::Close();
    }

    // A function no other callback shares.
    static My::Squirrel::CFunction NewFunction() {
        HSQUIRRELVM v = My::Squirrel::CInterface::VM();
        // Each call makes a new closure object, which gives it an address of its own. The native
        // body is a placeholder: the registered lambda is what runs.
        sq_newclosure(
            v, [](HSQUIRRELVM) -> SQInteger { return 0; }, 0);
        // Taken from the top of the stack before the pop, which removes the stack's own hold on
        // the closure.
        My::Squirrel::CFunction f(v, -1);
        sq_pop(v, 1);
        return f;
    }
    // The lambda stays in Host until the fixture ends, so what it captures by reference must
    // outlive the last object that can call it.
    My::Squirrel::CFunction On(CNativeCallbacks::ObjectFn fn) {
        auto f = NewFunction();
        Host.Objects[CNativeCallbacks::Key(f)] = std::move(fn);
        return f;
    }
    My::Squirrel::CFunction OnCol(CNativeCallbacks::ColFn fn) {
        auto f = NewFunction();
        Host.Cols[CNativeCallbacks::Key(f)] = std::move(fn);
        return f;
    }
    My::Squirrel::CFunction OnTreat(CNativeCallbacks::TreatFn fn) {
        auto f = NewFunction();
        Host.Treats[CNativeCallbacks::Key(f)] = std::move(fn);
        return f;
    }

    // A template registered under the name, as the register stores it.
    static IObjectParam& Template(const std::wstring& name,
                                  const IObjectParam& param = IObjectParam(), int type = 2) {
        CRegister::Regist(name, param, type);
        // Returns the record found under the name rather than param, so callers work on the
        // registered template.
        return *CRegister::Find(name);
    }
    // Throws when the pool is full, so callers can use the reference unchecked. The object sits in
    // a pool slot; a test may delete it, or clear Valid and let Draw do so.
    static CObject& Spawn(const IObjectParam& templ, Point pos = Point(100, 100),
                          std::int8_t dir = 0) {
        CObject* o = CInterface::Create(templ, pos, dir, &DefaultFreeParam);
        if (!o) throw std::runtime_error("no slot");
        return *o;
    }
    static void Frame() {
        CInterface::Move();
        CInterface::Collide();
        CInterface::Draw();
    }
    // The active list is a ring closed by its head, so the walk ends on returning there and an
    // empty list gives 0. Objects marked dead but not yet deleted are counted.
    static int Alive(std::int32_t list = 1) {
        int n = 0;
        ITask* head = CInterface::List(list)->ActiveHead();
        for (ITask* t = head->Next; t != head; t = t->Next) ++n;
        return n;
    }

    static constexpr std::uint32_t Pool = 1000;
    CNativeCallbacks Host;
    My::Log::CCapture Log;
};

// A texture region drawn through the sprite queue onto the render double, which records every
// quad with its colour and blend.
struct SDrawRecorder {
    struct SDraw {
        std::uint32_t Alpha;  // 0..255
        Platform::EBlend Blend;
    };
    // The order of these members matters: Sprite takes the address of Device, Slot is created from
    // Device, and Region points to Slot.
    Platform::Fake::CRenderDevice Device;
    My::DX::Graphics::Sprite::CInterface Sprite{&Device};
    My::DX::Graphics::Texture::TextureSlot_t Slot;
    My::DX::Graphics::Texture::CTexture Region;

    explicit SDrawRecorder(long w = 32, long h = 32, int priority = 7)
        : Slot(Device.CreateTexture(64, 64, nullptr, Platform::EFilter::Point)),
          Region(priority, My::SRectS<long>(0, 0, w, h), &Slot) {
        // Drawing goes through this global, so only one recorder should exist at a time. The
        // destructor resets it, leaving no pointer to a destroyed queue.
        My::DX::Graphics::Sprite::g_pInterface = &Sprite;
    }
    ~SDrawRecorder() { My::DX::Graphics::Sprite::g_pInterface = nullptr; }
    // The draws since the last call.
    std::vector<SDraw> Take() {
        // Queued sprites reach the device on a flush, so without it the latest draws would be
        // absent.
        Sprite.Flush();
        std::vector<SDraw> draws;
        for (const Platform::Fake::SQuadCall& q : Device.Quads)
            draws.push_back({q.Vertices[0].Color >> 24, q.Blend});
        Device.Quads.clear();
        return draws;
    }
};

}  // namespace ObjectTest
