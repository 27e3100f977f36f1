/*
 * Logs font requests before deciding how to answer them, so failed calls are recorded too. The
 * caller owns a created font, while the font system keeps a bare pointer to it.
 */
#include "platform/fake/FakeFont.h"

#include <algorithm>
#include <cwchar>

namespace Platform::Fake {

void CTextFont::DrawText(ISprite& sprite, const wchar_t* text, int count, const SRect& box,
                         std::uint32_t format, ARGB color) {
    STextCall call;
    if (text) {
        const std::size_t length = std::wcslen(text);
        // A negative count takes the whole text; otherwise the smaller of count and length
        // applies, so 10 on "abc" records 3 characters.
        call.Text.assign(
            text,
            count < 0 ? length : std::min<std::size_t>(length, static_cast<std::size_t>(count)));
    }
    call.Count = count;
    call.Box = box;
    call.Format = format;
    call.Color = color;
    Calls.push_back(call);

    const float x = static_cast<float>(box.Left), y = static_cast<float>(box.Top);
    // A box at (10, 20) gives a quad from (10, 20) to (11, 21).
    const SVertex quad[4] = {{x, y, 0, 0, color},
                             {x + 1, y, 1, 0, color},
                             {x + 1, y + 1, 1, 1, color},
                             {x, y + 1, 0, 1, color}};
    sprite.DrawLocalQuad(quad, nullptr);
}

bool CFontSystem::AddFontFile(const std::wstring& path, std::uint32_t flags) {
    FileCalls.push_back({true, path, flags});
    return !FailAddFile;
}

bool CFontSystem::RemoveFontFile(const std::wstring& path, std::uint32_t flags) {
    FileCalls.push_back({false, path, flags});
    return true;
}

std::unique_ptr<ITextFont> CFontSystem::CreateFont(IRenderDevice& device, const SFontDesc& desc) {
    // Created and Devices grow together, but Fonts gets no entry on failure, so their indexes can
    // differ.
    Created.push_back(desc);
    Devices.push_back(&device);
    if (FailCreate) return nullptr;
    auto font = std::make_unique<CTextFont>(desc);
    Fonts.push_back(font.get());
    return font;
}

}  // namespace Platform::Fake
