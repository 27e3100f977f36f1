// Every scripts/NAME.nut runs in a fresh machine with the framework's value classes and the
// object script API registered, the texture service and the sprite queue on the render double,
// the two pools made and a small "Test" table to drive frames;
// what it prints must equal scripts/NAME.out.
#include <gtest/gtest.h>

#include "tests/common/GoldenScripts.h"
#include "tests/common/Installed.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/Log.h"
#include "framework/dx/graphics/Sprite.h"
#include "framework/dx/graphics/Texture.h"
#include "framework/dx/graphics/Texture_Sq.h"
#include "framework/Text.h"
#include "framework/script/Bind.h"
#include "framework/script/Squirrel.h"
#include "game/objects/GameObject_Sq.h"
#include "game/objects/Register.h"
#include "game/objects/World.h"
#include "platform/fake/FakeRender.h"

namespace {

namespace fs = std::filesystem;
using namespace GameObject;

void Frame() {
    GameObject::CInterface::Move();
    GameObject::CInterface::Collide();
    GameObject::CInterface::Draw();
}

// What a stage would do around the scripts, callable from them.
void RegisterDriver(HSQUIRRELVM v) {
    using namespace My::Squirrel;
    CTable test(v);
    test.Func(
            L"Frame", +[] { Frame(); })
        .Func(
            L"Frames",
            +[](int n) {
                for (int i = 0; i < n; i++) Frame();
            })
        .Func(
            L"Start", +[](bool started) { StageStarted = started; })
        .Func(
            L"Player",
            +[](const std::wstring& name) {
                IObjectParam* templ = CRegister::Find(name);
                return templ && GameObject::CInterface::CreatePlayer(*templ) != nullptr;
            })
        .Func(
            L"Camera",
            +[](float x, float y) {
                World::SetCamera(My::SPoint2D<float>(x, y), My::SPoint2D<float>(x, y));
            })
        .Func(
            L"ReleaseActive", +[] { GameObject::CInterface::ReleaseActiveTasks(); })
        .Func(
            L"ReleaseMade", +[] { ReleaseScriptObjects_Sq(); });
    CRootTable(v).Bind(L"Test", test);
}

class ObjectApi : public testing::Test {
protected:
    ObjectApi() : m_Sprite(&m_Device) {}

    void SetUp() override {
        My::DX::Graphics::Texture::g_pInterface = &m_Textures;
        My::DX::Graphics::Sprite::g_pInterface = &m_Sprite;
        const GameObject::CInterface::SEntry entries[] = {
            {sizeof(CPlayer), 1}, {sizeof(CObject), 1000}, {0, 0}};
        GameObject::CInterface::New(entries);
        StageStarted = true;
        World::SetCamera(My::SPoint2D<float>(0, 0), My::SPoint2D<float>(0, 0));
        My::Squirrel::CInterface::Open();
        HSQUIRRELVM v = My::Squirrel::DefaultVM();
        My::Squirrel::RegisterValueClasses_Sq(v);
        My::Squirrel::RegisterRecordClasses_Sq(v);
        My::Squirrel::CTable my(v);
        My::DX::Graphics::Texture::Register_Sq(my);
        My::Squirrel::CRootTable(v).Bind(L"My", my);
        GameObject::Register_Sq();
        RegisterDriver(v);
    }
    void TearDown() override {
        // the order of a stage's teardown
        GameObject::CInterface::ReleaseActiveTasks();
        ReleaseScriptObjects_Sq();
        CRegister::Release();
        GameObject::CInterface::ResetDummy();
        My::Squirrel::CInterface::Close();
        GameObject::CInterface::Release();
        StageStarted = false;
        My::DX::Graphics::Texture::g_pInterface = nullptr;
        My::DX::Graphics::Sprite::g_pInterface = nullptr;
    }

    Platform::Fake::CRenderDevice m_Device;
    QvTest::CInstalled<Platform::IRenderDevice, &My::DX::Graphics::Texture::SetCurrentDevice>
        installedDevice{m_Device};
    My::DX::Graphics::Texture::CInterface m_Textures;
    My::DX::Graphics::Sprite::CInterface m_Sprite;
    My::Log::CCapture m_Capture;

    std::wstring Run(const std::wstring& source) {
        return TestCommon::RunScript(m_Capture, My::Squirrel::DefaultVM(), source);
    }
};

class ObjectScripts : public ObjectApi, public testing::WithParamInterface<std::string> {};

TEST_P(ObjectScripts, PrintsItsExpectedOutput) {
    const fs::path dir = QV_OBJECTS_SQ_DIR;
    EXPECT_EQ(TestCommon::RunGoldenScript(m_Capture, My::Squirrel::DefaultVM(), dir, GetParam()),
              TestCommon::ReadTextFile(dir / (GetParam() + ".out")));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ObjectScripts,
                         testing::ValuesIn(TestCommon::GoldenScripts(QV_OBJECTS_SQ_DIR)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

// The constructors of the object classes can be called on any `this`; only an instance of the
// class itself gets a record or an object. Anything else, an object of another kind among them,
// is a script error, and the teardown (TearDown) finds nothing of it.
TEST_F(ObjectApi, ConstructorsTakeOnlyAnInstanceOfTheirOwnClass) {
    std::wstring out =
        Run(L"::taken <- GameObject.CPlayer(); ::slotless <- GameObject.CPlayer();"
            L"::foreign <- { Table = {}, Array = [], String = \"text\", Null = null, Number = 1,"
            L"  Point = ::SPoint2DF(), Reference = GameObject.IObject().Pos,"
            L"  Action = GameObject.SAction(), IObject = GameObject.IObject(),"
            L"  CObject = GameObject.CObject(), CPlayer = ::taken, Slotless = ::slotless };");
    ASSERT_EQ(out.find(L"<error"), std::wstring::npos) << out;
    for (const wchar_t* cls : {L"IObject", L"CObject", L"CPlayer"}) {
        for (const wchar_t* value :
             {L"Table", L"Array", L"String", L"Null", L"Number", L"Point", L"Reference", L"Action",
              L"IObject", L"CObject", L"CPlayer", L"Slotless"}) {
            if (std::wstring(cls) == value ||
                (std::wstring(cls) == L"CPlayer" && std::wstring(value) == L"Slotless"))
                continue;
            const std::wstring call = std::wstring(L"GameObject.") + cls +
                                      L".constructor.pcall(::foreign." + value + L")";
            out = Run(L"try { " + call + L"; print(\"reached\"); } catch (e) print(e);");
            EXPECT_EQ(out, L"the object is not a class instance") << My::WideToUtf8(call);
        }
    }
    // The slotless player stays without an object; the others keep theirs through a second call.
    EXPECT_EQ(Run(L"try { ::slotless.MaxHP = 1; } catch (e) print(e + \"; \");"
                  L"foreach (k in [\"IObject\", \"CObject\", \"CPlayer\"]) {"
                  L"  local o = ::foreign[k]; o.HP = 5; o.constructor();"
                  L"  o.getclass().constructor.pcall(o);"
                  L"  if (o.HP != 5) print(k + \" lost its object; \"); }"
                  L"print(\"kept\");"),
              L"the index 'MaxHP' does not exist; kept");
    // A clone of an object in a pool slot holds nothing; a record's clone is a record of its own.
    EXPECT_EQ(Run(L"local c = clone ::foreign.CObject; try { c.HP; } catch (e) print(e + \"; \");"
                  L"local r = clone ::foreign.IObject; r.HP = 2; print(::foreign.IObject.HP);"),
              L"the index 'HP' does not exist; 5");
}

}  // namespace
