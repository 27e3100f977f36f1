// The stage cycle: the load of a stage in one frame, one frame of a running stage in the order
// it runs, and the teardowns.
#include <squirrel.h>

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
#include "game/GameManager.h"
#include "game/RootSlots.h"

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

void LoadSteps() {
    SFlow& flow = Flow();
    My::Squirrel::CInterface::Open();
    My::Register_Sq();
    StageMap::SetMapID(flow.StageToLoad);
    StageMap::SetStageClear(false);
    CreateShapeTexture(L"colrect", &FillColRect);
    CreateShapeTexture(L"colcircle", &FillColCircle);
    if (Fade::g_pInterface) Fade::g_pInterface->CreateFadeTexture(100000, 1024, 512);
    if (!My::Squirrel::CInterface::RunFile(L"./data/squirrel/stageload.nut"))
        throw L"nutファイルの読み込みに失敗";
    flow.Scene = SceneStageFrame;
}

void ShowLoadError(const wchar_t* text) {
    My::DX::ShowMessageBox(Platform::System().ActiveWindow(), text, L"Error",
                           Platform::EMessageBoxKind::Error);
    Flow().Scene = SceneLoadError;
}

}  // namespace

void CreatePools() {}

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
    if (!flow.StageStarted && Fade::g_pInterface && Fade::g_pInterface->IsClear())
        flow.StageStarted = true;
    if (!flow.ClearedLastFrame && flow.StageStarted) ++CBestTime::Clock;
    CBestTime::DrawStage();
}

namespace {

void Teardown(bool final) {
    (void) final;
    My::Log::Write(L"○MakeTable::CInterface::Clear() : メイクテーブル解放 ... ");
    My::Log::Line(L"終了");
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
