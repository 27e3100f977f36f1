// What a script compiled after the framework's registration sees: the constants and
// enumerations, the value and record classes in the root table and the service classes in "My".
#include <gtest/gtest.h>

#include "framework/Log.h"
#include "framework/dx/Interface.h"
#include "framework/script/Bind.h"
#include "framework/script/Squirrel.h"
#include "platform/fake/FakeSystem.h"
#include "tests/common/ScriptRun.h"

namespace {

class ScriptApi : public testing::Test {
protected:
    void SetUp() override {
        Platform::SetSystem(&m_System);
        m_App = new My::DX::CInterface(nullptr, nullptr, L"", 10,
                                       My::SPoint2D<unsigned long>(640, 480));
        My::g_pApplication = m_App;
        My::Squirrel::CInterface::Open();
        My::Register_Sq();
    }
    void TearDown() override {
        My::Squirrel::CInterface::Close();
        delete m_App;
        My::g_pApplication = nullptr;
        Platform::SetSystem(nullptr);
    }
    std::wstring Run(const wchar_t* source) {
        return TestCommon::RunScript(m_Capture, My::Squirrel::DefaultVM(), source, L"api");
    }

    Platform::Fake::CSystem m_System;
    My::DX::CInterface* m_App = nullptr;
    My::Log::CCapture m_Capture;
};

TEST_F(ScriptApi, ConstantsOfEveryService) {
    EXPECT_EQ(Run(L"print(eDir.Left + \" \" + DIR_LEFT + \" \" + eShape.Rect + \" \" + "
                  L"SHAPE_CIRCLE + \" \" + AB_ADD);"),
              L"4 4 2 1 2");
    EXPECT_EQ(Run(L"print(PAD_DIR_UP + \" \" + PAD_DIR_DOWN + \" \" + PAD_DIR_LEFT + \" \" + "
                  L"PAD_DIR_RIGHT + \" \""
                  L" + PAD_BUTTON_DECIDE + \" \" + PAD_BUTTON_CANCEL + \" \" + PAD_BUTTON_01 + \" "
                  L"\" + PAD_BUTTON_02"
                  L" + \" \" + PAD_BUTTON_03 + \" \" + PAD_BUTTON_04);"),
              L"0 1 2 3 4 5 6 7 8 9");
    EXPECT_EQ(Run(L"print(AB_OPACITY + \" \" + AB_BLEND + \" \" + AB_ADD + \" \" + "
                  L"AB_ADD_ALPHADISABLE + \" \" + AB_SUB"
                  L" + \" \" + AB_SUB_ALPHADISABLE + \" \" + AB_MUL + \" \" + AB_SCREEN);"),
              L"0 1 2 3 4 5 6 7");
    EXPECT_EQ(Run(L"print(SOUND_TYPE_INVALID + \" \" + SOUND_TYPE_BGM + \" \" + SOUND_TYPE_SE + \" "
                  L"\" + LOOP_INFINITE);"),
              L"0 1 2 255");
}

TEST_F(ScriptApi, ClassesInTheRootTableAndInMy) {
    const wchar_t* root[] = {L"SPoint2DB", L"SPoint2DL",     L"SPoint2DF", L"SPoint2DC", L"SRectL",
                             L"SRectF",    L"SRectSL",       L"SRectSF",   L"SCircleF",  L"SShape",
                             L"SColor",    L"STextureState", L"SSoundInfo"};
    for (const wchar_t* name : root)
        EXPECT_EQ(Run((std::wstring(L"print(typeof ::") + name + L");").c_str()), L"class") << name;
    const wchar_t* my[] = {L"CTexture", L"CRegister_Sq",   L"CTextureInterface",
                           L"CFont_Sq", L"CFontInterface", L"ISourceVoice2",
                           L"CXAudio",  L"CPad",           L"CPadInterface"};
    for (const wchar_t* name : my)
        EXPECT_EQ(Run((std::wstring(L"print(typeof My.") + name + L");").c_str()), L"class")
            << name;
}

// The value and record classes used together with the constants, as a stage script would.
TEST_F(ScriptApi, ValueClassesWithTheConstants) {
    EXPECT_EQ(
        Run(L"local s = SShape.ctor(0, 0, 16, 16); local c = SShape(); c.SetCircle(20, 8, 4.5);"
            L"print((s.Type == SHAPE_RECT) + \" \" + (c.Type == eShape.Circle) + \" \" + "
            L"s.Rect.Ex);"),
        L"true true 16");
    EXPECT_EQ(Run(L"local d = SPoint2DC.ctor(DIR_LEFT | DIR_UP, eDir.All * 20); d.Add(DIR_RIGHT);"
                  L"print(d.X + \" \" + d.Y);"),
              L"13 52");
    EXPECT_EQ(Run(L"local i = SSoundInfo(); i.Type = SOUND_TYPE_SE; i.LoopCount = LOOP_INFINITE;"
                  L"local j = i.Clone(); j.Type = SOUND_TYPE_BGM; print(i.Type + \" \" + "
                  L"i.LoopCount + \" \" + j.Type);"),
              L"2 255 1");
    EXPECT_EQ(
        Run(L"local t = STextureState(); t.ColorKey = SColor.ctor(1, 0, 1, 1); t.ColorKey.g = 0.5;"
            L"print(t.ColorKey.r + \" \" + t.ColorKey.g + \" \" + t.Width + \" \" + (AB_BLEND + "
            L"AB_SUB));"),
        L"1 0.5 -1 5");
}

}  // namespace

// Whatever a script passes as `this` to a bound class's constructor or methods, only an instance
// of that class reaches C++: anything else is a script error, and the machine closes cleanly
// afterwards (TearDown).
TEST_F(ScriptApi, EveryWayIntoABoundClassChecksThis) {
    struct SCase {
        const wchar_t* Class;
        const wchar_t* Method;  // a bound method of the class, called with no argument
    };
    for (const SCase& c : {SCase{L"::SPoint2DB", L"Clone"}, SCase{L"::SColor", L"Clone"},
                           SCase{L"My.CTextureInterface", L"ListUp"}}) {
        const std::wstring k = c.Class;
        for (const std::wstring& call :
             {k + L".constructor.call(" + k + L")", k + L".constructor.call({})",
              k + L".constructor.call(::SRectL())", k + L".constructor.pcall(null)",
              k + L"." + c.Method + L".call(" + k + L")",
              k + L"." + c.Method + L".call(::SRectL())", k + L"." + c.Method + L".acall([1])"}) {
            // (call and acall report the error through the error handler before it is caught)
            const std::wstring out =
                Run((L"try { local x = " + call +
                     L"; print(\"reached\"); } catch (e) { print(\"caught \" + e); }")
                        .c_str());
            EXPECT_TRUE(out.ends_with(L"caught the object is not a class instance"))
                << call << L": " << out;
        }
        // the instances themselves still work, a second constructor call keeps the object, and a
        // clone is an object of its own
        EXPECT_EQ(Run((L"local x = " + k + L"(); x.constructor(); local y = x." + c.Method +
                       L"();" + L"local z = clone x; print(typeof z);")
                          .c_str()),
                  L"instance")
            << k;
    }
}
