/*
 * Keeps a best time in frames for each entry, with -1 for none, beside the running Clock. Reset
 * comes before Load, which overwrites only the entries it can read. DrawTitle also selects the
 * entry through Index, and DrawStage and Record then work on that one.
 */
#include "game/BestTime.h"

#include <string>

#include "framework/Log.h"
#include "framework/dx/graphics/Font.h"
#include "game/SaveFile.h"

namespace GameManager {

namespace {

namespace Font = My::DX::Graphics::Font;
constexpr int AB_BLEND = 1;

// Pads with spaces, not zeros: 125 frames give " 0: 2: 8".
std::wstring ClockText(std::int32_t frames) {
    const CBestTime::SClock c = CBestTime::ToClock(frames);
    return My::Log::Format(L"%2d:%2d:%2d", c.Minutes, c.Seconds, c.Hundredths).substr(0, 127);
}

Font::CFont* TimeFont() {
    return Font::g_pInterface ? Font::g_pInterface->Find(L"time") : nullptr;
}

}  // namespace

void CBestTime::Reset() {
    Path = L"./save/time.dat";
    for (auto& time : Times) time = -1;
    Clock = 0;
    Index = 0;
}

// Stops at the first number that cannot be read; the entries after it keep their earlier values.
void CBestTime::Load() {
    SaveFile::CText in(Path);
    for (auto& time : Times) {
        if (!in.Integer(time)) break;
    }
}

// Writes the times in entry order, each after a space, as in " 3600 -1". A failed write is only
// logged.
void CBestTime::Save() {
    SaveFile::EnsureFolder(L"./save");
    std::string text;
    for (const auto time : Times) text += " " + std::to_string(time);
    if (!SaveFile::WriteWhole(Path, text))
        My::Log::Line(L"●GameManager::CBestTime::Save() : " + Path + L" を保存できませんでした");
}

// An Index past the table reads as -1, the same as no time yet.
std::int32_t CBestTime::Current() {
    return Index < EntryCount ? Times[Index] : -1;
}

void CBestTime::DrawTitle(std::int32_t cursor) {
    // Set before the font check, so the selection holds even when nothing can be drawn.
    Index = static_cast<std::uint32_t>(cursor);
    Font::CFont* font = TimeFont();
    if (!font) return;
    const std::int32_t best = Current();
    const std::wstring text = best == -1 ? std::wstring(L"べすとれこーど: --:--:--")
                                         : L"べすとれこーど: " + ClockText(best);
    // The darker copy, offset by 2 each way, is drawn first.
    font->Draw(text, My::SPoint2D<float>(202, 452), font->Priority, My::DX::SColor(0.9f, 0, 0, 1),
               AB_BLEND);
    font->Draw(text, My::SPoint2D<float>(200, 450), font->Priority,
               My::DX::SColor(1, 0.9f, 0.9f, 1), AB_BLEND);
}

void CBestTime::DrawStage() {
    Font::CFont* font = TimeFont();
    if (!font) return;
    const std::int32_t best = Current();
    const std::wstring bestText = best == -1 ? std::wstring(L"--:--:--") : ClockText(best);
    const std::wstring clockText = ClockText(Clock);
    font->Draw(bestText, My::SPoint2D<float>(546, 12), font->Priority,
               My::DX::SColor(0.9f, 0, 0, 1), AB_BLEND);
    font->Draw(clockText, My::SPoint2D<float>(546, 42), font->Priority, My::DX::SColor(0, 0, 0, 1),
               AB_BLEND);
    font->Draw(bestText, My::SPoint2D<float>(544, 10), font->Priority,
               My::DX::SColor(1, 0.9f, 0.9f, 1), AB_BLEND);
    font->Draw(clockText, My::SPoint2D<float>(544, 40), font->Priority, My::DX::SColor(1, 1, 1, 1),
               AB_BLEND);
}

// A tie keeps the old time. The test for a negative entry lets a first time in, since no Clock of
// 0 or more is below -1.
void CBestTime::Record() {
    // A row past the table (never a stage row: the title lists at most 18) files nothing.
    if (Index < EntryCount && (Clock < Times[Index] || Times[Index] < 0)) Times[Index] = Clock;
    Clock = 0;
}

// Counts 60 frames to the second: 3725 frames give 1 minute, 2 seconds and 5 * 100 / 60 = 8
// hundredths.
CBestTime::SClock CBestTime::ToClock(std::int32_t f) {
    SClock c;
    c.Minutes = f / 3600;
    c.Seconds = ((f - f % 60) % 3600) / 60;
    c.Hundredths = (f % 60) * 100 / 60;
    return c;
}

}  // namespace GameManager
