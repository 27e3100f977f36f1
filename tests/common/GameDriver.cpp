/*
 * Runs the game inside a test process, in a temporary folder, with fake system, input and audio
 * services and fonts that record text. The constructor prepares the folder and the doubles, Start
 * installs them and brings up the game, and each Frame sets the keys and runs one pass of the
 * loop. Text drawn in a frame goes through CRecordingFont into m_Texts, where FindText looks it
 * up. Finish closes the run once, and the destructor calls it before taking everything down. The
 * services and the current folder are global to the process, so drivers must not overlap.
 */
#include "tests/common/GameDriver.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "framework/Interface.h"
#include "framework/Text.h"
#include "framework/dx/Interface.h"
#include "framework/dx/Run.h"
#include "framework/dx/graphics/Direct3D.h"
#include "framework/dx/graphics/Fade.h"
#include "framework/dx/graphics/Font.h"
#include "framework/dx/graphics/Texture.h"
#include "framework/dx/input/DirectInput.h"
#include "framework/dx/sound/Sound.h"
#include "framework/script/Bind.h"
#include "framework/script/Squirrel.h"
#include "game/objects/GameObject_Sq.h"
#include "platform/fake/FakeAudio.h"
#include "platform/fake/FakeInput.h"
#include "platform/fake/FakeRender.h"
#include "platform/fake/FakeSystem.h"

namespace TestCommon {

namespace {

namespace DX = My::DX;
namespace Graphics = My::DX::Graphics;

// Gives a font the name tests look it up by. The order matters: with no face, height 32 gives
// "title" even when the font is italic.
std::wstring FontName(const Platform::SFontDesc& desc) {
    if (!desc.Face.empty()) return desc.Face;
    if (desc.Height == 32) return L"title";
    return desc.Italic ? L"time" : L"";
}

// Draws each text as one quad at its origin, so the position it reaches the device at (after the
// sprite's transform) and its colour can be read back from the device's last quad.
class CRecordingFont final : public Platform::ITextFont {
public:
    CRecordingFont(std::wstring name, std::vector<SDrawnText>& texts)
        : m_Name(std::move(name)), m_Texts(texts) {}
    void DrawText(Platform::ISprite& sprite, const wchar_t* text, int count,
                  const Platform::SRect& box, std::uint32_t, Platform::ARGB color) override {
        // Only the top left corner of the box counts; its size and the format flags do not affect
        // the record.
        const float x = static_cast<float>(box.Left), y = static_cast<float>(box.Top);
        const Platform::SVertex quad[4] = {{x, y, 0, 0, color},
                                           {x + 1, y, 1, 0, color},
                                           {x + 1, y + 1, 1, 1, color},
                                           {x, y + 1, 0, 1, color}};
        sprite.DrawLocalQuad(quad, nullptr);
        SDrawnText drawn;
        drawn.Font = m_Name;
        drawn.Text = text ? std::wstring(text) : std::wstring();
        // A negative count means the whole string, and one beyond its length changes nothing. The
        // text was copied up to its zero above, so it must be terminated even when a count is
        // given.
        if (count >= 0 && static_cast<size_t>(count) < drawn.Text.size()) drawn.Text.resize(count);
        drawn.Color = color;
        // The position is known only when the current device is the fake one and has received a
        // quad; otherwise X and Y keep their initial values.
        if (auto* device = dynamic_cast<Platform::Fake::CRenderDevice*>(
                Graphics::Direct3D::g_pInterface ? Graphics::Direct3D::g_pInterface->Device.get()
                                                 : nullptr);
            device && !device->Quads.empty()) {
            // Vertex 0 is the corner drawn at (x, y), here after the sprite's transform.
            drawn.X = device->Quads.back().Vertices[0].X;
            drawn.Y = device->Quads.back().Vertices[0].Y;
        }
        m_Texts.push_back(drawn);
    }

private:
    std::wstring m_Name;
    // Refers to the driver's own list, which must outlive every font.
    std::vector<SDrawnText>& m_Texts;
};

class CRecordingFonts final : public Platform::IFontSystem {
public:
    explicit CRecordingFonts(std::vector<SDrawnText>& texts) : m_Texts(texts) {}
    // Reports success without looking at the file, so tests need no real font files.
    bool AddFontFile(const std::wstring&, std::uint32_t) override { return true; }
    bool RemoveFontFile(const std::wstring&, std::uint32_t) override { return true; }
    std::unique_ptr<Platform::ITextFont> CreateFont(Platform::IRenderDevice&,
                                                    const Platform::SFontDesc& desc) override {
        return std::make_unique<CRecordingFont>(FontName(desc), m_Texts);
    }

private:
    std::vector<SDrawnText>& m_Texts;
};

const Platform::Input::WindowHandle kInputWindow =
    reinterpret_cast<Platform::Input::WindowHandle>(0x51);

}  // namespace

size_t Count(const std::wstring& text, const std::wstring& part) {
    size_t n = 0;
    // Moves on by one character, so overlapping hits count: "aa" occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The services that Start registers by address. They live in one heap object, so those addresses
// stay valid until the driver is gone.
struct CGameDriver::SDoubles {
    explicit SDoubles(std::vector<SDrawnText>& texts) : Fonts(texts) {}
    Platform::Fake::CSystem System;
    Platform::Fake::CFakeSystem Input;
    Platform::Fake::CFakeAudio Audio;
    CRecordingFonts Fonts;
    DX::CInterface* App = nullptr;
    std::unique_ptr<DX::CStopGrace> Grace;  // from Start to the end, as the run keeps it
};

CGameDriver::CGameDriver(const std::filesystem::path& fixture, unsigned seed) {
    m_Previous = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_game_XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so m_Folder is taken from pattern only
    // afterwards.
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no working folder";
    m_Folder = pattern;
    if (!fixture.empty()) {
        // Copied before the current folder changes, so a relative fixture path still resolves from
        // the old one.
        std::filesystem::copy(fixture, m_Folder, std::filesystem::copy_options::recursive);
    }
    // The game opens its files by relative path, such as data/squirrel/init.nut, and so finds the
    // copy here.
    std::filesystem::current_path(m_Folder);
    std::srand(seed);
    m_Doubles = std::make_unique<SDoubles>(m_Texts);
}

CGameDriver::~CGameDriver() {
    // A driver that was never started has installed nothing and only has its folder to remove.
    if (m_Started) {
        Finish();
        // Deleted only while it is still the registered application; if the global has changed,
        // this pointer is not touched.
        if (My::g_pApplication == m_Doubles->App) {
            delete m_Doubles->App;  // releases the services and the window
            My::g_pApplication = nullptr;
        }
        // Unregistered only after the application is gone, since its teardown can still call the
        // services, and before the doubles they point to are destroyed.
        Platform::SetSystem(nullptr);
        Platform::Input::SetSystem(nullptr);
        Platform::Audio::SetSystem(nullptr);
        Platform::SetFonts(nullptr);
        m_Doubles->Grace.reset();
        DX::ClearQuitRequest();  // as the run does when it ends
    }
    std::error_code ignored;
    // Leaves the folder before removing it. The error_code forms keep a failed cleanup from
    // throwing out of the destructor.
    std::filesystem::current_path(m_Previous, ignored);
    std::filesystem::remove_all(m_Folder, ignored);
}

void CGameDriver::WriteFile(const std::string& path, const std::string& bytes) {
    const std::filesystem::path file = m_Folder / path;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete on return;
    // earlier contents are replaced.
    std::ofstream(file, std::ios::binary) << bytes;
}

void CGameDriver::RemoveFile(const std::string& path) {
    // Also removes a whole folder, and a missing path is no error.
    std::filesystem::remove_all(m_Folder / path);
}

void CGameDriver::Start() {
    m_Doubles->Grace = std::make_unique<DX::CStopGrace>();
    My::ApplyLocale("japanese");
    GameManager::ResetFlow();
    // Loop state is global, so what an earlier driver in the same process left is cleared here.
    DX::g_Loop = DX::SLoopState{};
    Platform::SetSystem(&m_Doubles->System);
    My::Squirrel::CInterface::ClearBindingVM();

    auto* app =
        new DX::CInterface(nullptr, nullptr, L"", 10, My::SPoint2D<unsigned long>(640, 480));
    m_Doubles->App = app;
    My::g_pApplication = app;
    app->RegisterWindowClass();
    app->CreateAppWindow();
    Graphics::Direct3D::g_pInterface =
        new Graphics::Direct3D::CInterface(app->Window, app->Windowed);
    // The fonts record what they draw in place of drawing glyphs.
    delete Graphics::Font::g_pInterface;
    // Set before the new font interface is built, so the startup fonts come from the recording
    // system.
    Platform::SetFonts(&m_Doubles->Fonts);
    Graphics::Font::g_pInterface = new Graphics::Font::CInterface();
    Platform::Input::SetSystem(&m_Doubles->Input);
    DX::Input::DirectInput::g_pInterface = new DX::Input::DirectInput::CInterface(kInputWindow, {});
    Platform::Audio::SetSystem(&m_Doubles->Audio);
    DX::XAudio2::g_pInterface = new DX::XAudio2::CInterface();
    // Set before any script runs, so if one throws, the destructor still takes down what was
    // installed.
    m_Started = true;

    Graphics::Font::CreateStartupFonts(*Graphics::Font::g_pInterface);
    My::Squirrel::CInterface::Open();
    // The bindings go in after the machine is opened and before init.nut, which may use them.
    My::Register_Sq();
    if (std::filesystem::exists("data/squirrel/init.nut"))
        My::Squirrel::CInterface::RunFile(L"./data/squirrel/init.nut");
    GameManager::CBestTime::Load();
}

bool CGameDriver::Frame(std::initializer_list<int> keys) {
    if (!m_Started || m_Ended) return false;
    auto& keyboard = *m_Doubles->Input.Keyboard;
    // Keys last for one frame: whatever is not listed in this call is released.
    for (auto& key : keyboard.Keys) key = 0;
    for (int key : keys) keyboard.SetKey(key, true);
    // Only the texts of the latest frame are kept, so read them before the next call.
    m_Texts.clear();

    DX::SGame game;
    game.Update = [] { return GameManager::Update(); };
    if (!DX::RunFrame(*m_Doubles->App, game)) {
        // Remembered, so later calls return false without running the loop again.
        m_Ended = true;
        return false;
    }
    return true;
}

bool CGameDriver::Frames(int count, std::initializer_list<int> keys) {
    for (int i = 0; i < count; ++i)
        if (!Frame(keys)) return false;
    return true;
}

// The second frame releases the key, so a following Tap of the same key is a new press. One tap
// takes two frames.
bool CGameDriver::Tap(int key) {
    return Frame({key}) && Frame();
}

bool CGameDriver::RunUntilScene(int scene, int limit) {
    // The scene is tested before each frame, so no frame runs if it is already current. The result
    // is false if the game ends on the way or the limit runs out.
    for (int i = 0; i < limit && Flow().Scene != scene; ++i)
        if (!Frame()) return false;
    return Flow().Scene == scene;
}

void CGameDriver::Finish() {
    if (!m_Started || m_Finished) return;
    // Set first, so the destructor's call does nothing after an explicit Finish, even one that
    // threw.
    m_Finished = true;
    DX::SGame game;
    game.Finish = [] { GameManager::Finalize(); };
    game.Save = [] { GameManager::CBestTime::Save(); };
    DX::FinishRun(game);
}

// Returns what the code writes to the log, not the value of an expression. A script error is
// appended after the output written before it, so a test sees both.
std::wstring CGameDriver::Eval(const std::wstring& code) {
    HSQUIRRELVM v = My::Squirrel::CInterface::VM();
    if (!v) return L"<error: no machine>";
    My::Log::CCapture capture;
    // Objects that died in the last frame must not be reachable through their old references.
    GameObject::ForgetDeadObjects_Sq();
    try {
        My::Squirrel::CScript script(v);
        script.CompileString(code, L"driver");
        script.Run();
    } catch (const My::Squirrel::CException& e) {
        return capture.Text() + L"<error: " + e.Message() + L">";
    }
    return capture.Text();
}

int CGameDriver::TargetFrameRate() const {
    return m_Doubles->App ? m_Doubles->App->TargetFrameRate : 0;
}

std::wstring CGameDriver::FindText(const std::wstring& font, const std::wstring& prefix) const {
    // The first match in drawing order wins. An empty result means no match, or a matching text
    // that is itself empty.
    for (const auto& t : m_Texts)
        if (t.Font == font && t.Text.compare(0, prefix.size(), prefix) == 0) return t.Text;
    return L"";
}

bool CGameDriver::Exists(const std::string& path) const {
    return std::filesystem::exists(m_Folder / path);
}

// A missing file reads as an empty string; use Exists to tell the two apart.
std::string CGameDriver::ReadFile(const std::string& path) const {
    std::ifstream in(m_Folder / path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The doubles exist from construction on, so a test can set them up before Start.
Platform::Fake::CSystem& CGameDriver::System() {
    return m_Doubles->System;
}
Platform::Fake::CFakeAudio& CGameDriver::Audio() {
    return m_Doubles->Audio;
}
Platform::Fake::CFakeSystem& CGameDriver::Input() {
    return m_Doubles->Input;
}

}  // namespace TestCommon
