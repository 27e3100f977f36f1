// The stage cycle: the load of a stage in one frame, one frame of a running stage in the order
// it runs, and the teardowns.
#include <squirrel.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "framework/Log.h"
#include "framework/Text.h"
#include "framework/Utility.h"
#include "framework/dx/Interface.h"
#include "framework/dx/graphics/Fade.h"
#include "framework/dx/graphics/Texture.h"
#include "framework/dx/sound/Sound.h"
#include "framework/script/Bind.h"
#include "framework/script/Squirrel.h"
#include "game/Camera.h"
#include "game/GameManager.h"
#include "game/RootSlots.h"
#include "game/objects/GameObject_Sq.h"
#include "game/objects/MakeTable.h"
#include "game/objects/Object.h"
#include "game/objects/Register.h"
#include "game/stage/StageMap.h"

namespace GameManager {

namespace {

namespace Fade = My::DX::Graphics::Fade;
namespace Texture = My::DX::Graphics::Texture;
namespace XAudio2 = My::DX::XAudio2;

// Made as a new slot of the root table (or replacing one), never as a constant.
template <class Push>
void SetRootSlot(const SQChar* key, Push push) {
    HSQUIRRELVM v = My::Squirrel::CInterface::VM();
    if (!v) return;
    sq_pushroottable(v);
    sq_pushstring(v, key, -1);
    push(v);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
}

void CreateShapeTexture(const wchar_t* name, My::DX::LPD3DXFILL2D fill) {
    if (!Texture::g_pInterface) return;
    My::DX::STextureState state;
    state.Width = 128;
    state.Height = 128;
    state.FillCallback = fill;
    Texture::g_pInterface->CreateTexture(state)->Regist(name, 100000, 0, 0, 128, 128);
}

// Where the current player lives: a slot of list 0 and the stamp its object got there. A player
// is current only while that slot still holds that object.
struct SPlayerSlot {
    std::int32_t Slot = -1;
    std::uint32_t Stamp = 0;
} g_PlayerSlot;

void SetPlayer(GameObject::CPlayer* player) {
    Flow().Player = player;
    g_PlayerSlot = player ? SPlayerSlot{player->SlotIndex(), player->Stamp()} : SPlayerSlot{};
}

void SetStageStarted(bool started) {
    Flow().StageStarted = started;
    GameObject::StageStarted = started;
}

void LoadSteps() {
    SFlow& flow = Flow();
    My::Squirrel::CInterface::Open();
    My::Register_Sq();
    GameObject::Register_Sq();
    StageMap::Register_Sq();
    StageMap::SetMapID(flow.StageToLoad);
    StageMap::SetStageClear(false);
    CreateShapeTexture(L"colrect", &FillColRect);
    CreateShapeTexture(L"colcircle", &FillColCircle);
    if (Fade::g_pInterface) Fade::g_pInterface->CreateFadeTexture(100000, 1024, 512);
    if (!My::Squirrel::CInterface::RunFile(L"./data/squirrel/stageload.nut"))
        throw L"nutファイルの読み込みに失敗";
    if (!StageMap::Map().Load(flow.StageToLoad)) throw L"マップ読み込みに失敗";
    if (!MakeTable::CInterface::ReadFile(flow.StageToLoad)) throw L"メイクテーブル読み込みに失敗";
    // Without the template the current player stays as it was: none after any teardown.
    if (const GameObject::IObjectParam* templ = GameObject::CRegister::Find(L"PlayerVesker"))
        SetPlayer(GameObject::CInterface::CreatePlayer(*templ));
    GameObject::CPlayer* player = CurrentPlayer();
    if (!player) throw L"プレイヤーの生成に失敗";
    StageMap::PlaceAtEntry(flow.EntryLink, *player);
    Camera::Snap(player->Pos);
    flow.Scene = SceneStageFrame;
}

// A streamed voice that cannot read or submit its first piece stays silent; the stage goes on.
void PlayJingle() {
    if (!XAudio2::g_pInterface) return;
    XAudio2::ISourceVoice2* voice = XAudio2::g_pInterface->Find(L"stageClear");
    if (!voice) return;
    try {
        voice->Play();
    } catch (const wchar_t* text) {
        XAudio2::ISourceVoice2::LogFailure(voice->File(), text);
    }
}

void ShowLoadError(const wchar_t* text) {
    // OK alone, without the error icon of the start-up failures.
    My::DX::ShowMessageBox(Platform::System().ActiveWindow(), text, L"Error",
                           Platform::EMessageBoxKind::Ok);
    Flow().Scene = SceneLoadError;
}

}  // namespace

namespace {

// At program exit the object lists and the templates are released once more. The final
// teardown has emptied both by then, so this writes their two lines only.
void ReleaseAtExit() {
    GameObject::CInterface::Release();
    GameObject::CRegister::Release();
}

}  // namespace

void CreatePools() {
    // Registered once, with the first pools: the stores it reaches exist by then, so it runs
    // before they are destroyed.
    static const bool releasedAtExit = std::atexit(&ReleaseAtExit) == 0;
    static_cast<void>(releasedAtExit);
    const GameObject::CInterface::SEntry entries[] = {
        {static_cast<std::uint32_t>(sizeof(GameObject::CPlayer)), 1},
        {static_cast<std::uint32_t>(sizeof(GameObject::CObject)), 1000},
        {0, 0},
    };
    GameObject::CInterface::New(entries);
}

GameObject::CPlayer* CurrentPlayer() {
    SFlow& flow = Flow();
    if (flow.Player) {
        const TaskSystem::CTaskList* list = GameObject::CInterface::List(GameObject::CPlayer::List);
        if (!list || g_PlayerSlot.Slot < 0 || list->Stamp(g_PlayerSlot.Slot) != g_PlayerSlot.Stamp)
            SetPlayer(nullptr);
    }
    return flow.Player;
}

void LoadStage() {
    // Besides the load's own texts, an allocation failure or a binding error is a failed load
    // too: the player gets the same screen and F1 instead of a program that ends.
    try {
        LoadSteps();
    } catch (const wchar_t* text) {
        ShowLoadError(text);
    } catch (const My::Squirrel::CException& e) {
        ShowLoadError(e.Message().c_str());
    } catch (const std::exception& e) {
        ShowLoadError(My::ToWide(e.what()));
    }
}

HSQOBJECT GetStageClear() {
    HSQOBJECT value;
    sq_resetobject(&value);
    HSQUIRRELVM v = My::Squirrel::CInterface::VM();
    if (!v) return value;
    const SQInteger top = sq_gettop(v);
    sq_pushroottable(v);
    sq_pushstring(v, L"stageClear", -1);
    if (SQ_SUCCEEDED(sq_rawget(v, -2))) sq_getstackobj(v, -1, &value);
    sq_settop(v, top);
    return value;
}

bool IsStageCleared() {
    HSQUIRRELVM v = My::Squirrel::CInterface::VM();
    if (!v) return false;
    const HSQOBJECT value = GetStageClear();
    sq_pushobject(v, value);
    SQBool truth = SQFalse;
    sq_tobool(v, -1, &truth);
    sq_pop(v, 1);
    return truth != SQFalse;
}

void RunStageFrame() {
    SFlow& flow = Flow();
    Fade::CInterface* fade = Fade::g_pInterface;
    if (!flow.StageStarted && fade && fade->IsClear()) SetStageStarted(true);
    if (!flow.ClearedLastFrame && flow.StageStarted) ++CBestTime::Clock;

    MakeTable::CInterface::Update();
    GameObject::CInterface::Move();
    GameObject::CInterface::Collide();
    if (GameObject::CPlayer* player = CurrentPlayer(); player && player->HP > 0)
        Camera::Follow(player->Pos, false);
    GameObject::CInterface::Draw();
    // A player deleted by the pass is none from here on.
    GameObject::CPlayer* player = CurrentPlayer();
    StageMap::Map().Draw();

    const bool cleared = IsStageCleared();
    const bool dead = !player || !player->Valid;
    // An end fade that has run out without ending the stage (a clear taken back before the
    // screen was dark) is no longer under way: a later clear or death starts one again.
    if (!flow.EndFadeNotStarted && fade && !fade->IsBusy()) flow.EndFadeNotStarted = true;
    if (!cleared && !dead) {
        if (const StageMap::SGate* gate = StageMap::FindGate(*player)) {
            flow.StageToLoad = gate->DestMap;
            flow.EntryLink = gate->DestLink;
            SetPlayer(nullptr);
            SetStageStarted(false);
            CBestTime::Clock = 0;
            flow.Scene = SceneReload;
        }
        flow.ClearedLastFrame = false;
    } else {
        // A clear wins over a death in the same frame.
        if (flow.EndFadeNotStarted) {
            flow.EndFadeNotStarted = false;
            if (cleared) {
                if (fade) fade->FadeOutIn(120, 20, 20, 20);
                PlayJingle();
            } else if (fade) {
                fade->FadeOutIn(0, 20, 20, 20);
            }
        }
        if (fade && fade->IsOpaque()) {
            flow.EndFadeNotStarted = true;
            SetPlayer(nullptr);
            SetStageStarted(false);
            flow.Scene = SceneBackToTitle;
            if (cleared) {
                CBestTime::Record();
                // Kept at once: a run that ends badly later loses none of its records.
                CBestTime::Save();
            } else {
                CBestTime::Clock = 0;
            }
        }
        flow.ClearedLastFrame = cleared;
    }
    CBestTime::DrawStage();
}

namespace {

// Each step finds its store empty when it already ran, so a teardown may run twice and after a
// half-made load.
void Teardown(bool final) {
    StageMap::Map().Clear();
    My::Log::Write(L"○MakeTable::CInterface::Clear() : メイクテーブル解放 ... ");
    MakeTable::CInterface::Clear();
    My::Log::Line(L"終了");
    // Objects that scripts made live in pool slots: they go while the pools and the machine do.
    GameObject::ReleaseScriptObjects_Sq();
    SetPlayer(nullptr);
    if (final)
        GameObject::CInterface::Release();
    else
        GameObject::CInterface::ReleaseActiveTasks();
    GameObject::CRegister::Release();
    GameObject::CInterface::ResetDummy();
    My::Squirrel::CInterface::Close();
    if (Texture::g_pInterface) Texture::g_pInterface->Clear();
    if (XAudio2::g_pInterface) XAudio2::g_pInterface->Clear();
}

}  // namespace

void Finalize() {
    Teardown(true);
}

void ClearStage() {
    Teardown(false);
}

}  // namespace GameManager

namespace StageMap {

void SetMapID(int stage) {
    GameManager::SetRootSlot(L"mapID", [stage](HSQUIRRELVM v) { sq_pushinteger(v, stage); });
}

void SetStageClear(bool cleared) {
    GameManager::SetRootSlot(
        L"stageClear", [cleared](HSQUIRRELVM v) { sq_pushbool(v, cleared ? SQTrue : SQFalse); });
}

}  // namespace StageMap
