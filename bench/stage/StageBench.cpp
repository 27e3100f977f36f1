/*
 * Builds a whole stage without a window, a map, a player and a crowd of enemies drawn to a fake
 * device, and runs it a frame at a time. The constructor opens the script machine, runs the stage
 * script to register the templates and creates the objects from them; Frame then moves, collides
 * and draws, and the destructor takes it all down. Both modes run the same script, and Native only
 * swaps who answers the callbacks, so the difference between them is the cost of scripting. The
 * stage lives in the engine's globals, so only one CStage may exist at a time.
 */
#include "bench/stage/StageBench.h"

#include <stdexcept>
#include <string>

#include "framework/dx/graphics/Sprite.h"
#include "framework/dx/graphics/Texture.h"
#include "framework/script/Bind.h"
#include "framework/script/Squirrel.h"
#include "game/Camera.h"
#include "game/objects/GameObject_Sq.h"
#include "game/objects/MakeTable.h"
#include "game/objects/Object.h"
#include "game/objects/Register.h"
#include "game/objects/World.h"
#include "game/stage/StageMap.h"
#include "platform/fake/FakeRender.h"

namespace StageBench {
namespace {

using namespace GameObject;
namespace Texture = My::DX::Graphics::Texture;
namespace Sprite = My::DX::Graphics::Sprite;

// The stage script's part: the enemy and the player templates.
const wchar_t* const kStageScript =
    LR"(
local enemy = GameObject.IObject();
local body = GameObject.SColDetail.ctorRect(-8, -8, 8, 8);
body.Flag = ColFlag.ColMap;
local hit = GameObject.SColDetail.ctorCircle(0, 0, 6);
hit.Damage = 1;
hit.Target = 1;
enemy.Col.PushDetail(body);
enemy.Col.PushDetail(hit);
enemy.Action.Init = function(o) {
    o.Speed.X = o.Dir == DIR_LEFT ? -1.0 : 1.0;
};
enemy.Action.Move = function(o) {
    local pos = o.Pos;
    local speed = o.Speed;
    if ((o.ColDir & 12) != 0 || pos.X < 16 || pos.X > 624)
        speed.X = -speed.X;
    o.Dir = speed.X < 0 ? DIR_LEFT : DIR_RIGHT;
};
enemy.Action.Draw = function(o) {
    local src = o.Src;
    src.X = ((o.Pos.X / 8).tointeger() % 4) * 16;
    src.Y = o.Dir == DIR_LEFT ? 16 : 0;
};
GameObject.CRegister().Regist("Enemy", enemy, 2);

local player = GameObject.IObject();
local hurt = GameObject.SColDetail.ctorCircle(0, 0, 12);
hurt.Flag = ColFlag.ColObj;
player.Col.PushDetail(hurt);
GameObject.CRegister().Regist("PlayerVesker", player, 1);
)";

// The three functions repeat the script's Init, Move and Draw step by step; a change to one side
// must be made to the other, or the modes no longer do the same work.
void NativeInit(IObject& o) {
    o.Speed.X = o.Dir == 4 ? -1.0f : 1.0f;
}

// The mask 12 is 4 | 8, the same two values Dir takes here. Dir is set after the turn, from the
// new speed: at X 15 with speed -1, speed becomes 1 and Dir 8.
void NativeMove(IObject& o) {
    My::SPoint2D<float>& pos = o.Pos;
    My::SPoint2D<float>& speed = o.Speed;
    if ((o.ColDir & 12) != 0 || pos.X < 16 || pos.X > 624) speed.X = -speed.X;
    o.Dir = speed.X < 0 ? 4 : 8;
}

// Picks one of four 16-pixel cells, a new one every 8 pixels walked: X 110 gives 13, 13 % 4 is 1,
// so src.X is 16.
void NativeDraw(IObject& o) {
    My::SRectS<long>& src = o.Src;
    src.X = (static_cast<long>(o.Pos.X / 8) % 4) * 16;
    src.Y = o.Dir == 4 ? 16 : 0;
}

// The engine's calls, answered by the C++ functions above: which callback is asked for is
// told by the member the engine passes.
class CNativeCallbacks final : public ICallbacks {
public:
    // Compares addresses, not functions, so it relies on being passed the object's own Action
    // member; a copy would match nothing and the call would do nothing.
    void Call(const My::Squirrel::CFunction& f, IObject& o) override {
        if (&f == &o.Action.Move)
            NativeMove(o);
        else if (&f == &o.Action.Draw)
            NativeDraw(o);
        else if (&f == &o.Action.Init)
            NativeInit(o);
    }
    // The stage script sets only Init, Move and Draw, so the remaining callbacks have no script
    // code to mirror.
    void CallPlayer(const My::Squirrel::CFunction&, CPlayer&) override {}
    void CallCol(const My::Squirrel::CFunction&, IObject&, IObject&, const SDetail&,
                 const SDetail&) override {}
    void CallColTreatMap(const My::Squirrel::CFunction&, IObject&, IObject&,
                         std::int32_t) override {}
    void Forget(IObject&) override {}
};

}  // namespace

// The member order matters: Queue and Slot are built from Device, and Sheet and Chips point to
// Slot. The engine's globals point in here too, so the destructor must detach them before this is
// freed.
struct CStage::SState {
    EMode Mode;
    Platform::Fake::CRenderDevice Device;
    Sprite::CInterface Queue{&Device};
    Texture::TextureSlot_t Slot;
    Texture::CTexture Sheet;
    Texture::CTexture Chips;
    My::SRectS<long> ChipRect{0, 0, 32, 32};
    StageMap::CChipRectTable::Cell_t ChipCell = &ChipRect;
    CNativeCallbacks Native;
    CPlayer* Player = nullptr;

    SState(EMode mode)
        : Mode(mode),
          Slot(Device.CreateTexture(64, 64, nullptr, Platform::EFilter::Point)),
          Sheet(10, My::SRectS<long>(0, 0, 16, 16), &Slot),
          Chips(5, My::SRectS<long>(0, 0, 32, 32), &Slot) {}
};

CStage::CStage(EMode mode, int objects) : m_State(std::make_unique<SState>(mode)) {
    SState& s = *m_State;
    Sprite::g_pInterface = &s.Queue;
    // One player and 1000 enemies fill the pools; asking for more enemies ends in the exception
    // below.
    const CInterface::SEntry entries[] = {{static_cast<std::uint32_t>(sizeof(CPlayer)), 1},
                                          {static_cast<std::uint32_t>(sizeof(CObject)), 1000},
                                          {0, 0}};
    CInterface::New(entries);
    CCellGrid::Clear();
    World::SetMapCollider(nullptr);

    // A map exactly the size of the view, so the camera stays put: its chips are drawn, and
    // the objects' map collision visits them, but none blocks.
    StageMap::CInterface& map = StageMap::Map();
    map.Width = 20;
    map.Height = 15;
    map.ChipSize = 32.0f;
    map.InvChipSize = 1.0f / 32.0f;
    map.LayerMain = map.LayerUnder = map.LayerOver = map.LayerFront = &s.Chips;
    map.Chips.clear();
    for (int row = 0; row < map.Height; ++row) {
        auto chips = std::make_unique<StageMap::SChip[]>(static_cast<size_t>(map.Width));
        for (int column = 0; column < map.Width; ++column) {
            chips[column].Pos = My::SPoint2D<float>(column * 32.0f, row * 32.0f);
            // Every chip shares the one cell held in the state, so the chips must not outlive it.
            chips[column].Main = &s.ChipCell;
        }
        map.Chips.push_back(std::move(chips));
    }

    // The classes are registered before the script runs, since its top level already uses them.
    My::Squirrel::CInterface::Open();
    HSQUIRRELVM v = My::Squirrel::DefaultVM();
    My::Register_Sq();
    My::Squirrel::RegisterRecordClasses_Sq(v);
    GameObject::Register_Sq();
    My::Squirrel::CScript script(v);
    script.CompileString(kStageScript, L"stage.nut");
    script.Run();
    if (mode == EMode::Native) SetCallbacks(&s.Native);

    IObjectParam* enemy = CRegister::Find(L"Enemy");
    IObjectParam* player = CRegister::Find(L"PlayerVesker");
    if (!enemy || !player) throw std::runtime_error("the stage script registered no templates");
    enemy->Texture = &s.Sheet;
    player->Texture = &s.Sheet;
    // The player is never hurt (the hits are tested, the damage is not dealt).
    player->Col.InvincibleFrame = 1 << 30;

    StageStarted = true;
    s.Player = CInterface::CreatePlayer(*player);
    if (!s.Player) throw std::runtime_error("no player");
    s.Player->Pos = My::SPoint2D<float>(320, 240);
    Camera::Snap(s.Player->Pos);

    // The make table visits its records every frame: these wait beyond the right edge of the
    // map for a view that never comes.
    std::string table;
    // X runs from 2000 to 5980, while the map ends at 20 * 32 = 640.
    for (int i = 0; i < 200; ++i)
        table += "Enemy " + std::to_string(2000 + i * 20) + " 100 0 0 0 0 0 0 0 0 0 0 0 1\n";
    if (!MakeTable::CInterface::ReadText(table, L"maketable.dat"))
        throw std::runtime_error("the make table was not read");

    // 40 columns of 25 rows over the screen, every other one walking left.
    for (int i = 0; i < objects; ++i) {
        // Enemy 41 stands in column 1, row 1, at (35, 38), walking left; enemy 999 stands at (605,
        // 452). All columns start between the turning points 16 and 624.
        const My::SPoint2D<float> pos(20.0f + static_cast<float>(i % 40) * 15.0f,
                                      20.0f + static_cast<float>(i / 40) * 18.0f);
        if (!CInterface::Create(*enemy, pos, (i % 2) ? 4 : 8, &DefaultFreeParam))
            throw std::runtime_error("no slot for an enemy");
    }
}

CStage::~CStage() {
    // Objects and templates, which hold script functions, go before the machine closes, and the
    // pools after it. The callbacks, the chips and the sprite queue are detached here because
    // m_State is freed once this body ends.
    CInterface::ReleaseActiveTasks();
    ReleaseScriptObjects_Sq();
    MakeTable::CInterface::Clear();
    CRegister::Release();
    CInterface::ResetDummy();
    SetCallbacks(nullptr);
    My::Squirrel::CInterface::Close();
    CInterface::Release();
    StageMap::Map().Clear();
    StageMap::Map().Chips.clear();
    StageStarted = false;
    Sprite::g_pInterface = nullptr;
}

void CStage::Frame() {
    SState& s = *m_State;
    MakeTable::CInterface::Update();
    CInterface::Move();
    CInterface::Collide();
    if (s.Player && s.Player->HP > 0) Camera::Follow(s.Player->Pos, false);
    CInterface::Draw();
    StageMap::Map().Draw();
    s.Queue.Flush();
    // Drops the quads of this frame, so that they do not pile up from frame to frame.
    s.Device.Quads.clear();
}

// Each list is a ring whose head is not an object, so an empty one counts 0. The player counts
// too: 1000 enemies give 1001.
int CStage::LiveObjects() const {
    int n = 0;
    for (int list = 0; list < CInterface::ListCount(); ++list) {
        ITask* head = CInterface::List(list)->ActiveHead();
        for (ITask* t = head->Next; t != head; t = t->Next) ++n;
    }
    return n;
}

}  // namespace StageBench
