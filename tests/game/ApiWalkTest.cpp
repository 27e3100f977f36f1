// The walk over the whole bound API (fixtures/api/walk.nut) in a live stage: every function,
// constructor, clone, method and member, given foreign `this` values and arguments of every kind.
// The walk must end with script errors only, and the game must go on and tear down cleanly after
// it; under the sanitizer build nothing may be reported.
#include <gtest/gtest.h>

#include <sqstdaux.h>

#include <filesystem>
#include <string>

#include "framework/Text.h"
#include "framework/script/Bind.h"
#include "framework/script/Squirrel.h"
#include "game/GameManager.h"
#include "platform/InputKeys.h"
#include "tests/common/GameDriver.h"
#include "tests/common/GoldenScripts.h"

namespace {

using TestCommon::CGameDriver;

// BoundMembers(class): the names of a bound class's members, from the accessor table the
// binding keeps in the registry under the second byte of the class's type tag; null for any
// class the binding did not make.
SQInteger BoundMembers(HSQUIRRELVM v) {
    SQUserPointer tag = nullptr;
    if (sq_gettype(v, 2) != OT_CLASS || SQ_FAILED(sq_gettypetag(v, 2, &tag)) || !tag ||
        !My::Squirrel::Detail::PushRegistered(v, static_cast<char*>(tag) + 1)) {
        sq_pushnull(v);
        return 1;
    }
    const SQInteger table = sq_gettop(v);
    sq_newarray(v, 0);
    sq_pushnull(v);
    while (SQ_SUCCEEDED(sq_next(v, table))) {
        // stack: table, names, iterator, key, value
        if (sq_gettype(v, -2) == OT_STRING) {
            sq_push(v, -2);
            sq_arrayappend(v, table + 1);
        }
        sq_pop(v, 2);
    }
    sq_pop(v, 1);
    return 1;
}

std::wstring ReadWalk() {
    return My::Utf8ToWide(
        TestCommon::ReadTextFile(std::filesystem::path(QV_GAME_FIXTURES) / "api" / "walk.nut"));
}

TEST(ApiWalk, EveryBoundCallEndsInAResultOrAScriptError) {
    CGameDriver game(std::string(QV_GAME_FIXTURES) + "/api");
    game.WriteFile("data/sound/se.wav", std::string());
    game.Start();
    ASSERT_TRUE(game.RunUntilScene(GameManager::SceneTitle));
    ASSERT_TRUE(game.Frames(30));
    ASSERT_TRUE(game.Frame({Platform::Input::DIK_Z}));
    ASSERT_TRUE(game.RunUntilScene(GameManager::SceneStageFrame));
    ASSERT_TRUE(game.Frames(3));

    My::Squirrel::CRootTable().SquirrelFunc(L"BoundMembers", &BoundMembers, 2, L".y");
    std::wstring out = game.Eval(ReadWalk() + L"\n::walk.Prepare();");
    ASSERT_EQ(out.find(L"<error"), std::wstring::npos) << My::WideToUtf8(out);
    ASSERT_TRUE(game.Frames(2));
    out = game.Eval(L"::walk.Run();");
    // the walk's calls of seterrorhandler leave the machine without its reporting
    sqstd_seterrorhandlers(My::Squirrel::DefaultVM());
    const size_t end = out.rfind(L"walked ");
    ASSERT_NE(end, std::wstring::npos)
        << My::WideToUtf8(out.substr(out.size() > 2000 ? out.size() - 2000 : 0));
    const std::wstring summary = out.substr(end);
    EXPECT_EQ(summary.find(L"<error"), std::wstring::npos) << My::WideToUtf8(summary);
    for (const wchar_t* name :
         {L" SPoint2DF", L" SShape", L" STextureState", L" SSoundInfo", L" My.CTextureInterface",
          L" My.CFont_Sq", L" My.ISourceVoice2", L" My.CPadInterface", L" GameObject.IObject",
          L" GameObject.CObject", L" GameObject.CPlayer", L" GameObject.SLink", L" GameObjectList",
          L" StageMap"})
        EXPECT_NE(summary.find(name), std::wstring::npos) << My::WideToUtf8(name);

    // the game goes on with whatever the walk left, and tears it all down
    game.Frames(120);
    game.Finish();
}

}  // namespace
