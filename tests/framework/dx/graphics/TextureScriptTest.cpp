// "CTextureInterface", "CRegister_Sq" and "CTexture" as scripts see them, against the texture
// service on the device and image doubles.
#include <gtest/gtest.h>

#include "tests/common/Installed.h"

#include <algorithm>

#include "framework/dx/graphics/Sprite.h"
#include "framework/dx/graphics/Texture.h"
#include "framework/dx/graphics/Texture_Sq.h"
#include "platform/fake/FakeImage.h"
#include "platform/fake/FakeRender.h"
#include "tests/common/ScriptHost.h"

namespace {

using namespace My::DX::Graphics;

// Fixture that runs Squirrel snippets against the real texture and sprite services, with image
// files and the device replaced by doubles. A snippet's prints or its error come back from Run as
// text, while its draws end up in device.Quads, so a test can check both sides. Scripts reach the
// services through the two global pointers, which are set before the host opens and cleared after
// it closes.
class TextureScriptTest : public ::testing::Test {
protected:
    TextureScriptTest() : sprite(&device) {
        // Scripts name the file just "a.png"; the service puts ./data/image/ in front, so the
        // double has to know the full path.
        files.Add(L"./data/image/a.png", Platform::Fake::SolidImage(4, 8, 0xFFFFFFFF));
        Texture::g_pInterface = &textures;
        Sprite::g_pInterface = &sprite;
        host.Open();
    }
    ~TextureScriptTest() override {
        // The host closes first, so the scripts end while both services can still be reached
        // through their global pointers.
        host.Close();
        Texture::g_pInterface = nullptr;
        Sprite::g_pInterface = nullptr;
    }

    // What the snippet printed, or the error it raised.
    std::wstring Run(const std::wstring& source) { return host.Run(source); }

    // The order of members matters: each double stands before the members that hold a reference to
    // it, so it is built earlier and destroyed later.
    Platform::Fake::CImageFiles files;
    QvTest::CInstalled<Platform::IImageDecoder, &Platform::SetImageDecoder> installed{files};
    Platform::Fake::CRenderDevice device;
    QvTest::CInstalled<Platform::IRenderDevice, &Texture::SetCurrentDevice> installedDevice{device};
    Texture::CInterface textures;
    Sprite::CInterface sprite;
    TestCommon::CScriptHost host{&Texture::Register_Sq};
};

// Regist returns the register, so calls can be chained, and takes either a rectangle or four
// numbers. The register cuts from the latest texture made: r1 and r2 come from a.png, b from the
// blank one.
TEST_F(TextureScriptTest, RegionsMadeAndFoundFromScripts) {
    const std::wstring out =
        Run(LR"(
        local ti = My.CTextureInterface();
        local state = STextureState();
        local reg = ti.CreateTexture("a.png", state);
        reg.Regist("r1", 5, SRectSL.ctor(0, 0, 4, 8)).Regist("r2", 6, 1, 2, 3, 4);
        local t = ti.Find("r2");
        print(t.Src.X + "," + t.Src.Y + "," + t.Src.W + "," + t.Src.H + " " + t.Priority + "\n");
        t.Draw(SRectSL.ctor(0, 0, 4, 8), SPoint2DF.ctor(10, 20), 6, SPoint2DF.ctor(1, 1), SColor(), 0);
        ti.CreateTexture(state);
        reg.Regist("b", 1, 0, 0, 16, 16);  // the kept register cuts the latest texture
        local copy = ti.Find("r1").Clone();
        print(copy.Priority + " " + ti.Find("b").Src.W + "\n");
        ti.ListUp();
    )");
    // The first line is r2 as registered. In the second, the clone of r1 keeps its priority of 5,
    // and 16 is the width of b.
    EXPECT_EQ(out, L"1,2,3,4 6\n5 16\n");
    ASSERT_NE(textures.Find(L"r1"), nullptr);
    ASSERT_EQ(textures.Store.size(), 2u);
    // The blank texture was made from a state without a file name, so it is the store entry whose
    // path is empty.
    const auto blank = std::find_if(textures.Store.begin(), textures.Store.end(),
                                    [](const auto& entry) { return entry.second.Path.empty(); });
    ASSERT_NE(blank, textures.Store.end());
    EXPECT_EQ(textures.Find(L"b")->Current(), blank->second.Texture.get());
    sprite.Flush();
    // The snippet draws once, with mode 0, and the quad must use the texture behind r2.
    ASSERT_EQ(device.Quads.size(), 1u);
    EXPECT_EQ(device.Quads[0].Vertices[0].X, 10.0f);
    EXPECT_EQ(device.Quads[0].Texture, textures.Find(L"r2")->Current());
}

// A wrapper with no region behind it reads as zeros and its Draw does nothing, so scripts need no
// check of their own. This covers a name that was not found, a default-made wrapper, and regions
// kept across a Clear, clones included.
TEST_F(TextureScriptTest, WrappersHoldingNothing) {
    const struct {
        const wchar_t* Source;
        const wchar_t* Expect;
    } cases[] = {
        {LR"(local t = My.CTextureInterface().Find("none");
             print(t.Src.X + t.Src.Y + t.Src.W + t.Src.H + " " + t.Priority + "\n");
             t.Draw(SRectSL.ctor(0, 0, 1, 1), SPoint2DF.ctor(0, 0), 1, SPoint2DF.ctor(1, 1), SColor(), 0);)",
         L"0 0\n"},
        {LR"(local t = My.CTexture(); print(t.Priority + " " + t.Src.W + "\n");)", L"0 0\n"},
        {LR"(try { My.CRegister_Sq(); print("made\n"); } catch (e) { print(e + "\n"); })",
         L"the class has no constructor\n"},
        // A register kept across a Clear cuts nothing until the next CreateTexture.
        {LR"(local ti = My.CTextureInterface();
             local reg = ti.CreateTexture("a.png", STextureState());
             ::TexturesClear();
             reg.Regist("late", 1, 0, 0, 1, 1);
             print((ti.Find("late").Priority) + "\n");)",
         L"0\n"},
        // A region kept across a Clear (in a table, as a stage's scripts keep them) holds none,
        // whatever the service has made since.
        {LR"(local ti = My.CTextureInterface();
             ti.CreateTexture("a.png", STextureState()).Regist("kept", 7, 1, 2, 3, 4);
             local keep = { t = ti.Find("kept"), c = ti.Find("kept").Clone() };
             ::TexturesClear();
             ti.CreateTexture(STextureState()).Regist("other", 9, 0, 0, 8, 8);
             print(keep.t.Priority + " " + keep.t.Src.W + " " + keep.c.Priority + "\n");
             keep.t.Draw(SRectSL.ctor(0, 0, 1, 1), SPoint2DF.ctor(0, 0), 1, SPoint2DF.ctor(1, 1), SColor(), 0);)",
         L"0 0 0\n"},
    };
    // Gives the snippets a way to clear the service in the middle of a run. Returning 0 tells
    // Squirrel that the function leaves no value.
    My::Squirrel::CRootTable().SquirrelFunc(L"TexturesClear", [](HSQUIRRELVM) -> SQInteger {
        Texture::g_pInterface->Clear();
        return 0;
    });
    for (const auto& c : cases) {
        std::wstring out = Run(c.Source);
        // Clear writes this line into the captured output. It is cut out so that Expect holds only
        // what the snippet printed; one removal is enough, as no snippet clears twice.
        const std::wstring clearLine = L"○テクスチャ解放 ... 終了\n";
        if (auto at = out.find(clearLine); at != std::wstring::npos)
            out.erase(at, clearLine.size());
        EXPECT_EQ(out, c.Expect) << c.Source;
    }
    // Quads are not cleared between cases, so this one check covers every Draw above. The flush
    // comes first so that a draw left in the queue would show up too.
    sprite.Flush();
    EXPECT_TRUE(device.Quads.empty());
}

}  // namespace
