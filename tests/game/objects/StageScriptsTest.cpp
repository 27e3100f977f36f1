// Stage scripts through the whole object system: each scripts/NAME.nut registers its templates,
// loads a make table from text and drives stage frames (the make table, then the three passes)
// through the "Stage" table; what it prints, and what the objects log, must equal NAME.out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/Log.h"
#include "framework/Text.h"
#include "framework/script/Bind.h"
#include "framework/script/Squirrel.h"
#include "game/objects/GameObject_Sq.h"
#include "tests/common/GoldenScripts.h"
#include "game/objects/MakeTable.h"
#include "game/objects/Object.h"
#include "game/objects/Register.h"
#include "game/objects/World.h"

namespace {

namespace fs = std::filesystem;
using namespace GameObject;

// The folder comes from the path this source file was compiled under, so the scripts are read from
// the source tree, which must still be there when the test runs.
const fs::path kDir = fs::path(__FILE__).parent_path() / "scripts";

// The lambdas capture nothing, and the unary plus turns each into a plain function pointer, so a
// script call reaches only global state: the pools, the make table, the camera and StageStarted.
void RegisterStage(HSQUIRRELVM v) {
    using namespace My::Squirrel;
    CTable stage(v);
    stage
        .Func(
            L"Frames",
            +[](int n) {
                for (int i = 0; i < n; ++i) {
                    // Spawning comes first, so an object made in this frame exists before the
                    // three passes of the same frame begin.
                    MakeTable::CInterface::Update();
                    GameObject::CInterface::Move();
                    GameObject::CInterface::Collide();
                    GameObject::CInterface::Draw();
                }
            })
        .Func(
            L"Camera",
            +[](float x, float y) {
                World::SetCamera(My::SPoint2D<float>(x, y), My::SPoint2D<float>(x, y));
            })
        .Func(
            L"Table",
            +[](const std::wstring& text) {
                // The script's wide string is turned into the UTF-8 that ReadText parses. The
                // result goes back to the script, so a failed read does not end the run by itself.
                return MakeTable::CInterface::ReadText(My::WideToUtf8(text), L"maketable.dat");
            })
        .Func(
            L"ClearTable", +[] { MakeTable::CInterface::Clear(); })
        .Func(
            L"Start", +[](bool started) { StageStarted = started; })
        .Func(
            L"Player",
            +[](const std::wstring& name) {
                IObjectParam* templ = CRegister::Find(name);
                // The null check comes first, so an unknown name gives false instead of
                // dereferencing a null template.
                return templ && GameObject::CInterface::CreatePlayer(*templ) != nullptr;
            })
        .Func(
            L"ReleaseActive", +[] { GameObject::CInterface::ReleaseActiveTasks(); });
    CRootTable(v).Bind(L"Stage", stage);
}

class StageScripts : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // Each pair is an object size and a slot count: one player, 1000 objects. The zero pair
        // ends the list.
        const CInterface::SEntry entries[] = {
            {sizeof(CPlayer), 1}, {sizeof(CObject), 1000}, {0, 0}};
        CInterface::New(entries);
        StageStarted = true;
        World::SetCamera(My::SPoint2D<float>(0, 0), My::SPoint2D<float>(0, 0));
        // The machine has to be open before DefaultVM is used and the classes are registered in
        // it.
        My::Squirrel::CInterface::Open();
        HSQUIRRELVM v = My::Squirrel::DefaultVM();
        My::Squirrel::RegisterValueClasses_Sq(v);
        My::Squirrel::RegisterRecordClasses_Sq(v);
        GameObject::Register_Sq();
        RegisterStage(v);
    }
    // The make table goes before the objects spawned from it, and objects and templates go before
    // the machine closes. The pools are released last, once nothing is left in them.
    void TearDown() override {
        MakeTable::CInterface::Clear();
        CInterface::ReleaseActiveTasks();
        ReleaseScriptObjects_Sq();
        CRegister::Release();
        CInterface::ResetDummy();
        My::Squirrel::CInterface::Close();
        CInterface::Release();
    }

    // As a fixture member it captures from before SetUp until after TearDown.
    My::Log::CCapture m_Log;
};

TEST_P(StageScripts, PrintsItsExpectedOutput) {
    EXPECT_EQ(TestCommon::RunGoldenScript(m_Log, My::Squirrel::DefaultVM(), kDir, GetParam()),
              TestCommon::ReadTextFile(kDir / (GetParam() + ".out")));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StageScripts, testing::ValuesIn(TestCommon::GoldenScripts(kDir)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // The script's name becomes part of the test's name, so it may hold
                             // only letters, digits and underscores.
                             return info.param;
                         });

}  // namespace
