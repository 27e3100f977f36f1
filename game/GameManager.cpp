// The scene machine and the screens that need no stage: start-up, the title menu, the options,
// the load-error screen and the two scene changes around a stage.
#include "game/GameManager.h"

#include <algorithm>
#include <string>

#include "framework/Log.h"
#include "framework/Utility.h"
#include "framework/dx/graphics/Fade.h"
#include "framework/dx/graphics/Font.h"
#include "framework/dx/input/Keyboard.h"
#include "framework/dx/input/Pad.h"
#include "game/objects/Object.h"

namespace GameManager {

namespace {

namespace Fade = My::DX::Graphics::Fade;
namespace Font = My::DX::Graphics::Font;
namespace Pad = My::DX::Input::Pad;
using My::SPoint2D;
using My::DX::SColor;

constexpr int AB_BLEND = 1;
constexpr int DIK_F1 = 0x3B;
const SColor Black(0, 0, 0, 1);
const SColor White(1, 1, 1, 1);

// Bound to the function's static object, so the assignment in ResetFlow changes what the other
// files see through Flow().
SFlow& g_Flow = Flow();
// The warning about stages past the title's rows is written once a run.
bool g_TooManyStagesLogged = false;

Font::CFont* FindFont(const wchar_t* key) {
    return Font::g_pInterface ? Font::g_pInterface->Find(key) : nullptr;
}

void CreateFadeTexture() {
    if (Fade::g_pInterface) Fade::g_pInterface->CreateFadeTexture(100000, 1024, 512);
}

Pad::CPad* Pad0() {
    return Pad::g_pInterface ? Pad::g_pInterface->GetPad(0) : nullptr;
}

// A missing pad counts as no button pressed, so the menus still draw without one.
bool Repeats(const Pad::CPad* pad, int button) {
    return pad && pad->IsRepeat(button);
}
bool Pushed(const Pad::CPad* pad, int button) {
    return pad && pad->IsPush(button);
}

// Stage folders are "<name>_<number>"; a name whose part after the last "_" is no number is
// logged and left out (an empty part is stage 0 and counts).
int CountStages() {
    int count = 0;
    int ignored = 0;
    for (const std::wstring& name : My::FileEnumerate(L"./data/dat/*_*")) {
        try {
            // Called only for its throw on a part that is no number; the value is dropped. The
            // title offers stages 1 to the count, so the folder numbers need to run from 1 without
            // gaps.
            My::StrToL(name.substr(name.rfind(L'_') + 1));
        } catch (const wchar_t* text) {
            My::Log::Line(text);
            continue;
        }
        // The limit is 20 - 2 = 18, so 21 good folders give 18 rows and 3 ignored.
        if (count < MaxListedStages)
            ++count;
        else
            ++ignored;
    }
    if (ignored > 0 && !g_TooManyStagesLogged) {
        g_TooManyStagesLogged = true;
        My::Log::Line(
            My::Log::Format(L"●GameManager : ステージは%d個までしか並べられません（%d個を省略）",
                            MaxListedStages, ignored));
    }
    return count;
}

// The settings are loaded here, before any menu can change or save them. The idle scene then takes
// one Update before the title appears.
void RunStart() {
    Config().Load();
    CreatePools();
    g_Flow.StageToLoad = 1;
    g_Flow.EntryLink = 0;
    if (Fade::g_pInterface) {
        Fade::g_pInterface->SetColor(0, 0, 0, 1);
        Fade::g_pInterface->FadeTo(0.0f, 0, 20);
    }
    g_Flow.Scene = SceneIdle;
}

void DrawTitle() {
    if (Font::CFont* font = FindFont(L"title")) {
        font->Draw(L"Quorvath", SPoint2D<float>(203, 103), font->Priority, Black, AB_BLEND);
        font->Draw(L"Quorvath", SPoint2D<float>(200, 100), font->Priority, White, AB_BLEND);
    }
    if (Font::CFont* font = FindFont(L"")) {
        std::wstring rows;
        for (int stage = 1; stage <= g_Flow.StageCount; ++stage)
            rows += My::Log::Format(L"すてーじ%d\n", stage).substr(0, 15);
        // These two rows must stay in this order right after the stages: RunTitle takes the cursor
        // values StageCount and StageCount + 1 for them.
        rows += L"おぷしょん\nやめる";
        font->Draw(rows, SPoint2D<float>(250, 200), font->Priority, Black, AB_BLEND);
        // Rows are 20 apart, so cursor 3 puts the mark at Y 260.
        font->Draw(L"◆", SPoint2D<float>(230, 200 + 20 * g_Flow.TitleCursor), font->Priority, Black,
                   AB_BLEND);
    }
    // Besides drawing, this makes the cursor's row the entry under which Record later files the
    // stage's time.
    CBestTime::DrawTitle(g_Flow.TitleCursor);
}

// Choosing a stage or the quit row takes several frames: the press starts the fade and shuts off
// the input, and the scene changes only once the screen is opaque. The options row switches at
// once, without a fade.
void RunTitle() {
    // Set at program start and whenever the title is left through the fade, so a return from the
    // options keeps the list already counted.
    if (g_Flow.ReloadStageList) {
        g_Flow.ReloadStageList = false;
        CreateFadeTexture();
        g_Flow.StageCount = CountStages();
    }
    const Pad::CPad* pad = Pad0();
    const int options = g_Flow.StageCount;
    const int quit = g_Flow.StageCount + 1;
    if (g_Flow.MenuAcceptsInput) {
        if (Repeats(pad, Pad::PAD_DIR_UP)) {
            --g_Flow.TitleCursor;
            // The narrow type suffices, since quit is at most 18 + 1 = 19.
            if (g_Flow.TitleCursor < 0) g_Flow.TitleCursor = static_cast<std::int8_t>(quit);
        } else if (Repeats(pad, Pad::PAD_DIR_DOWN)) {
            ++g_Flow.TitleCursor;
            if (g_Flow.TitleCursor > quit) g_Flow.TitleCursor = 0;
        } else if (Pushed(pad, Pad::PAD_BUTTON_DECIDE)) {
            if (g_Flow.TitleCursor == options) {
                g_Flow.Scene = SceneOptions;
            } else {
                if (Fade::g_pInterface) Fade::g_pInterface->FadeOutIn(0, 20, 20, 20);
                g_Flow.MenuAcceptsInput = false;
            }
        }
    }
    // Stands outside the input branch because it must be tested on the frames after the press,
    // when input is off.
    if (!g_Flow.MenuAcceptsInput && Fade::g_pInterface && Fade::g_pInterface->IsOpaque()) {
        if (g_Flow.TitleCursor == quit) {
            // The scene is still set to the stage load below, but Update tests Quit before it
            // looks at the scene, so nothing is loaded.
            g_Flow.Quit = true;
        } else {
            // The cursor counts from 0 and stages from 1: row 2 loads stage 3.
            g_Flow.StageToLoad = g_Flow.TitleCursor + 1;
            g_Flow.EntryLink = 0;
        }
        g_Flow.MenuAcceptsInput = true;
        g_Flow.ReloadStageList = true;
        g_Flow.Scene = SceneStageLoad;
    }
    // Drawn after the input, so the best-time entry matches the cursor even on the frame that
    // leaves the title.
    DrawTitle();
}

void RunOptions() {
    CConfig& config = Config();
    // Pointers into the settings themselves, in the order of the drawn rows. A step is heard after
    // Apply but reaches the file only when Back is chosen.
    int* rows[] = {&config.Master, &config.BGM, &config.SE};
    const Pad::CPad* pad = Pad0();
    int& cursor = g_Flow.OptionsCursor;
    if (Repeats(pad, Pad::PAD_DIR_UP)) {
        if (--cursor < 0) cursor = 3;
    } else if (Repeats(pad, Pad::PAD_DIR_DOWN)) {
        if (++cursor > 3) cursor = 0;
    } else if (Repeats(pad, Pad::PAD_DIR_LEFT)) {
        // Row 3 is Back and has no volume, hence the test before indexing. A volume of 5 steps
        // down to 0, not -5.
        if (cursor < 3) *rows[cursor] = std::max(*rows[cursor] - 10, 0);
        config.Apply();
    } else if (Repeats(pad, Pad::PAD_DIR_RIGHT)) {
        if (cursor < 3) *rows[cursor] = std::min(*rows[cursor] + 10, 100);
        config.Apply();
    } else if (Pushed(pad, Pad::PAD_BUTTON_DECIDE) && cursor == 3) {
        cursor = 0;
        g_Flow.Scene = SceneTitle;
        config.Save();
    }
    if (Font::CFont* font = FindFont(L"")) {
        // The BGM row shows no number, though its volume changes, applies and saves like the
        // others.
        const std::wstring text =
            My::Log::Format(L"Master Volume : %3d\nBGM Volume    : ---\nSE Volume     : %3d\nBack",
                            config.Master, config.SE)
                .substr(0, 255);
        font->Draw(text, SPoint2D<float>(250, 200), font->Priority, Black, AB_BLEND);
        font->Draw(L"◆", SPoint2D<float>(230, 200 + 20 * cursor), font->Priority, Black, AB_BLEND);
    }
}

void RunLoadError() {
    if (Font::CFont* font = FindFont(L""))
        font->Draw(L"F1 でリロードするよ！", SPoint2D<float>(200, 200), font->Priority, Black,
                   AB_BLEND);
    // The frame loop reads the same press and steps its target frame rate too.
    auto* keyboard = My::DX::Input::Keyboard::g_pInterface;
    if (keyboard && keyboard->IsPush(DIK_F1)) g_Flow.Scene = SceneReload;
}

// The teardown clears the texture store, so the fade texture is made again after it. The next
// scene first runs in the following Update.
void SceneChange(int next) {
    ClearStage();
    CreateFadeTexture();
    g_Flow.Scene = next;
}

}  // namespace

// StageStarted exists both in the flow and in GameObject, so both are reset together. The volumes
// return to their defaults without Apply, so the sound service is not told here.
void ResetFlow() {
    g_Flow = SFlow{};
    GameObject::StageStarted = false;
    g_TooManyStagesLogged = false;
    Config().Reset();
    CBestTime::Reset();
}

// Runs one scene per call: a handler that sets Scene takes effect on the next call. Likewise the
// call in which Quit is set still returns true, and the one after it tears down and returns false.
bool Update() {
    if (g_Flow.Quit) {
        Finalize();
        return false;
    }
    switch (g_Flow.Scene) {
        case SceneStart:
            RunStart();
            break;
        case SceneIdle:
            g_Flow.Scene = SceneTitle;
            break;
        case SceneTitle:
            RunTitle();
            break;
        case SceneOptions:
            RunOptions();
            break;
        case SceneStageLoad:
            LoadStage();
            break;
        case SceneStageFrame:
            RunStageFrame();
            break;
        case SceneLoadError:
            RunLoadError();
            break;
        case SceneReload:
            SceneChange(SceneStageLoad);
            break;
        case SceneBackToTitle:
            SceneChange(SceneTitle);
            break;
        default:
            break;
    }
    return true;
}

void FillColRect(My::DX::SVector4* out, const My::DX::SVector2*, const My::DX::SVector2*, void*) {
    *out = My::DX::SVector4{1, 0, 0, 1};
}

void FillColCircle(My::DX::SVector4* out, const My::DX::SVector2* texCoord, const My::DX::SVector2*,
                   void*) {
    // Measures from the texture's middle; 0.25 is the square of the radius 0.5. At (0.9, 0.5) the
    // sum is 0.16, inside the disc, while the corner (0, 0) gives 0.5 and stays transparent.
    const float du = texCoord->x - 0.5f;
    const float dv = texCoord->y - 0.5f;
    *out = du * du + dv * dv < 0.25f ? My::DX::SVector4{1, 0, 0, 1} : My::DX::SVector4{0, 0, 0, 0};
}

}  // namespace GameManager
