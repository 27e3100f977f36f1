// "CFontInterface" and "CFont_Sq" as scripts see them, against the font service on the font
// and device doubles.
#include <gtest/gtest.h>

#include "tests/common/Installed.h"

#include "framework/dx/graphics/Font.h"
#include "framework/dx/graphics/Texture.h"
#include "framework/dx/graphics/Font_Sq.h"
#include "framework/dx/graphics/Sprite.h"
#include "platform/fake/FakeFont.h"
#include "platform/fake/FakeRender.h"
#include "tests/common/ScriptHost.h"

namespace {

using namespace My::DX::Graphics;

// Runs script source against the font service and checks what reaches the fake font system and
// fake fonts. The script's calls pass through the registered classes to the service behind the
// global font pointer, and the text printed by the script comes back from Run. The services must
// therefore be installed before the host opens, and the host must close before they go.
class FontScriptTest : public ::testing::Test {
protected:
    // The members are complete by now, so the pointers refer to finished services when the host
    // opens.
    FontScriptTest() : sprite(&device) {
        Font::g_pInterface = &fonts;
        Sprite::g_pInterface = &sprite;
        host.Open();
    }
    // The host closes first, so objects still held by scripts are released while the services
    // exist.
    ~FontScriptTest() override {
        host.Close();
        Font::g_pInterface = nullptr;
        Sprite::g_pInterface = nullptr;
    }

    std::wstring Run(const std::wstring& source) { return host.Run(source); }

    // Declaration order matters: the doubles and their installers come before the services, so
    // they are built earlier and destroyed later.
    Platform::Fake::CRenderDevice device;
    QvTest::CInstalled<Platform::IRenderDevice, &My::DX::Graphics::Texture::SetCurrentDevice>
        installedDevice{device};
    Platform::Fake::CFontSystem system;
    QvTest::CInstalled<Platform::IFontSystem, &Platform::SetFonts> installed{system};
    Font::CInterface fonts;
    Sprite::CInterface sprite;
    TestCommon::CScriptHost host{&Font::Register_Sq};
};

TEST_F(FontScriptTest, FilesFontsAndDraws) {
    const std::wstring out =
        Run(LR"(
        local fi = My.CFontInterface();
        fi.AddResource("data\\font\\x.ttf");
        fi.AddResource("y.ttf", 32);
        fi.CreateFont("k", "Face", 7, 24, 12);
        fi.CreateFont("k", "Other", 8, 30, 15);
        local f = fi.Find("k");
        f.Draw("hello", SPoint2DF.ctor(1, 2), f.Priority, SColor.ctor(1, 0, 0, 1), 0);
        local none = fi.Find("none");
        none.Draw("nothing", SPoint2DF.ctor(0, 0), 1, SColor(), 0);
        print(f.Priority + " " + none.Priority + "\n");
        fi.ListUp();
        try { My.CFont_Sq(); print("made\n"); } catch (e) { print(e + "\n"); }
    )");
    // The 7 shows that the second creation under "k", with priority 8, was ignored. A missing key
    // gives an object with priority 0 whose draw does nothing, and not a script error.
    EXPECT_EQ(out, L"7 0\nthe class has no constructor\n");

    ASSERT_EQ(system.FileCalls.size(), 2u);
    EXPECT_EQ(system.FileCalls[0].Path, L"data\\font\\x.ttf");
    // Leaving out the flags gives 16, the value of FR_PRIVATE.
    EXPECT_EQ(system.FileCalls[0].Flags, 16u);
    EXPECT_EQ(system.FileCalls[1].Flags, 32u);

    Font::CFont* font = fonts.Find(L"k");
    ASSERT_NE(font, nullptr);
    // Scripts pass height before width. The remaining fields, such as weight 500 and pitch 0x31,
    // are filled in by the binding.
    EXPECT_EQ(font->Desc.Height, 24);
    EXPECT_EQ(font->Desc.Width, 12u);
    EXPECT_EQ(font->Desc.Weight, 500u);
    EXPECT_EQ(font->Desc.Italic, 0);
    EXPECT_EQ(font->Desc.PitchAndFamily, 0x31);
    EXPECT_EQ(std::wstring(font->Desc.FaceName), L"Face");
    auto* fake = static_cast<Platform::Fake::CTextFont*>(font->Font.get());
    // Mode 0 draws at once, so the call is recorded without a flush.
    ASSERT_EQ(fake->Calls.size(), 1u);
    EXPECT_EQ(fake->Calls[0].Text, L"hello");
    EXPECT_EQ(fake->Calls[0].Color, 0xFFFF0000u);
}

TEST_F(FontScriptTest, AFontKeptAcrossClearHoldsNone) {
    // The script stores the found font in the root table, so it is still there for the second run.
    const std::wstring out =
        Run(LR"(
        local fi = My.CFontInterface();
        fi.CreateFont("k", "Face", 7, 24, 12);
        ::kept <- fi.Find("k");
    )");
    EXPECT_EQ(out, L"");
    // Clear drops the font while the script still holds its object, which must from then on behave
    // like one for a missing key.
    fonts.Clear();
    // A new font with priority 3 is put in place. Were the kept object to reach it, the script
    // would print 3 and the draw would show up on this font.
    fonts.CreateFont(L"other", L"Face", 3, 24, 12, 500, 0, 0, 0, 0, 0, 0x31);
    EXPECT_EQ(
        Run(LR"(::kept.Draw("late", SPoint2DF.ctor(0, 0), 1, SColor(), 0); print(::kept.Priority + "\n");)"),
        L"0\n");
    auto* fake = static_cast<Platform::Fake::CTextFont*>(fonts.Find(L"other")->Font.get());
    EXPECT_TRUE(fake->Calls.empty());
}

}  // namespace
