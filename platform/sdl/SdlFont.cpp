// Fonts on FreeType (through SDL2_ttf), with faces named through fontconfig.
//
// A face is looked up by family name the way the Windows font mapper does: a
// program's own font files become nameable by any of their family names, English or localised;
// an unknown or empty name falls back to the fixed-pitch Japanese system font, which the game's
// menus and messages need. The description's height is the cell height (ascent plus descent)
// and its width the average width of a character: SDL_ttf's separate horizontal and vertical
// resolutions scale the face to both.
//
// Text is laid out here line by line (the one-call render of SDL_ttf ignores line breaks) and
// drawn as one textured quad per glyph. Every glyph is rasterised once and kept as a texture of
// the device until the font is deleted, so drawing the same text every frame renders nothing
// new; the cache is never trimmed while the font lives, because a quad drawn earlier in a scene
// may still use any of its textures. It is bounded instead: past kGlyphBudget texels a font
// caches no new glyph (and says so once), so one huge font cannot take all memory.
//
// A face file is mapped once and every font made from it reads the same mapping: a font holds
// no descriptor, and a thousand fonts of one file share one mapping. Face files are the ones
// fontconfig names (system fonts, or a program file that AddFontFile let through the file layer),
// so they are opened directly, as the font library would open them itself.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/File.h"
#include "platform/Font.h"
#include "platform/sdl/SdlWindow.h"

namespace Platform {
namespace {

// The face the game's menus and messages need when a font names none.
constexpr const char* kDefaultFamily = "IPAGothic";
// Metrics are read at this em size (in pixels) to compute the scale of the real one.
constexpr int kReferenceEm = 1000;
// The texels a font's glyph cache may hold: 64 MB of 32-bit texels, some sixteen thousand
// glyphs of a 32-pixel font.
constexpr std::size_t kGlyphBudget = std::size_t{16} << 20;

// A face file mapped read-only: the fonts read it in place, only the pages they touch take
// memory, and the descriptor is closed as soon as the mapping exists.
struct SFaceImage {
    const void* Data = nullptr;
    std::size_t Size = 0;
    ~SFaceImage() {
        if (Data) ::munmap(const_cast<void*>(Data), Size);
    }
};

// The mapping of a face file, shared by every font open on it while any is.
std::shared_ptr<const SFaceImage> FaceBytes(const std::string& file) {
    static std::unordered_map<std::string, std::weak_ptr<const SFaceImage>> files;
    if (auto kept = files[file].lock()) return kept;
    auto image = std::make_shared<SFaceImage>();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            st.st_size <= INT_MAX) {
            void* data = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ,
                                MAP_PRIVATE, fd, 0);
            if (data != MAP_FAILED) {
                image->Data = data;
                image->Size = static_cast<std::size_t>(st.st_size);
            }
        }
        ::close(fd);
    }
    if (!image->Data) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "font file unreadable: %s", file.c_str());
        return nullptr;
    }
    files[file] = image;
    return image;
}

// A font of the face at the given resolution, open on the shared mapping (kept in *keep).
TTF_Font* OpenFace(const std::string& file, int index, unsigned hdpi, unsigned vdpi,
                   std::shared_ptr<const SFaceImage>* keep) {
    std::shared_ptr<const SFaceImage> bytes = FaceBytes(file);
    if (!bytes) return nullptr;
    SDL_RWops* source = SDL_RWFromConstMem(bytes->Data, static_cast<int>(bytes->Size));
    if (source == nullptr) return nullptr;
    TTF_Font* font = TTF_OpenFontIndexDPIRW(source, 1, 1, index, hdpi, vdpi);
    if (font != nullptr) *keep = std::move(bytes);
    return font;
}

std::string ToUtf8(std::wstring_view text, bool slashes = false) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = static_cast<std::uint32_t>(wc);
        if (slashes && c == '\\') c = '/';
        AppendUtf8(out, c);
    }
    return out;
}

bool EnsureTtf() {
    static const bool ok = TTF_WasInit() > 0 || TTF_Init() == 0;
    return ok;
}

struct SFaceFile {
    std::string File;
    int Index = 0;
    bool Bold = false;    // the face itself is bold
    bool Italic = false;  // the face itself slants
};

// Scale and style of an opened font, kept to open the fallback face the same way.
struct SFontScale {
    unsigned HorizontalDpi = 72;
    unsigned VerticalDpi = 72;
    int Style = TTF_STYLE_NORMAL;
};

class CFontSystem final : public IFontSystem {
public:
    bool AddFontFile(const std::wstring& path, std::uint32_t /*flags*/) override {
        // Only a regular file is handed on: the font library's own open would block on a FIFO.
        if (!Files().OpenRead(path)) return false;
        const std::string file = Absolute(ToUtf8(path, true));
        if (file.empty()) return false;
        FcConfig* config = FcConfigGetCurrent();
        if (config == nullptr) return false;
        if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()))) {
            return false;
        }
        m_Added.push_back(file);
        return true;
    }

    bool RemoveFontFile(const std::wstring& path, std::uint32_t /*flags*/) override {
        const std::string file = Absolute(ToUtf8(path, true));
        auto it = std::find(m_Added.begin(), m_Added.end(), file);
        if (file.empty() || it == m_Added.end()) return false;
        m_Added.erase(it);
        // The configuration can only forget all of a program's files at once: forget them and
        // add back those still wanted.
        FcConfig* config = FcConfigGetCurrent();
        if (config == nullptr) return false;
        FcConfigAppFontClear(config);
        for (const std::string& kept : m_Added) {
            FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(kept.c_str()));
        }
        return true;
    }

    std::unique_ptr<ITextFont> CreateFont(IRenderDevice& device, const SFontDesc& desc) override;

    // The best face for a family name (empty: the default face) with the weight and slant asked.
    bool Match(const std::wstring& face, int weight, bool italic, SFaceFile& found) {
        if (FcConfigGetCurrent() == nullptr) return false;
        FcPattern* pattern = FcPatternCreate();
        if (!face.empty()) {
            const std::string family = ToUtf8(face);
            FcPatternAddString(pattern, FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(family.c_str()));
        }
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kDefaultFamily));
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcPatternAddDouble(pattern, FC_WEIGHT,
                           FcWeightFromOpenTypeDouble(weight > 0 ? weight : 400));
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (match == nullptr) return false;

        bool ok = false;
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
            found.File = reinterpret_cast<const char*>(file);
            int index = 0;
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            found.Index = index & 0xFFFF;  // the upper bits name a variable instance
            // The configuration may answer a synthesised style (an emboldened or sheared
            // roman face); only a face that has the style itself counts here.
            double faceWeight = FC_WEIGHT_REGULAR;
            FcPatternGetDouble(match, FC_WEIGHT, 0, &faceWeight);
            FcBool embolden = FcFalse;
            FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
            found.Bold = FcWeightToOpenTypeDouble(faceWeight) >= 600 && !embolden;
            int slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(match, FC_SLANT, 0, &slant);
            FcMatrix* matrix = nullptr;
            const bool sheared =
                FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix) == FcResultMatch &&
                matrix != nullptr && matrix->xy != 0;
            found.Italic = slant != FC_SLANT_ROMAN && !sheared;
            ok = true;
        }
        FcPatternDestroy(match);
        return ok;
    }

private:
    static std::string Absolute(const std::string& path) {
        if (path.empty()) return {};
        char* real = realpath(path.c_str(), nullptr);
        if (real == nullptr) return path;
        std::string out = real;
        std::free(real);
        return out;
    }

    std::vector<std::string> m_Added;  // one element per AddFontFile still in force
};

CFontSystem& TheFontSystem() {
    static CFontSystem system;
    return system;
}

struct SGlyph {
    std::unique_ptr<ITexture> Texture;  // none for a glyph without ink
    int OffsetX = 0;                    // where the bitmap's left edge lies from the pen
    int Width = 0;
    int Height = 0;
    int Advance = 0;
};

struct SLine {
    std::size_t Begin = 0;
    std::size_t End = 0;  // exclusive
    int Width = 0;
};

class CTextFont final : public ITextFont {
public:
    CTextFont(IRenderDevice& device, TTF_Font* font, std::shared_ptr<const SFaceImage> bytes,
              SFontScale scale, int cellHeight)
        : m_Device(device),
          m_Font(font),
          m_Bytes(std::move(bytes)),
          m_Scale(scale),
          m_CellHeight(cellHeight) {
        int advance = 0;
        if (TTF_GlyphMetrics32(m_Font, ' ', nullptr, nullptr, nullptr, nullptr, &advance) == 0) {
            m_SpaceAdvance = advance;
        }
    }

    ~CTextFont() override {
        m_Glyphs.clear();
        if (m_Fallback) TTF_CloseFont(m_Fallback);
        TTF_CloseFont(m_Font);
    }

    void DrawText(ISprite& sprite, const wchar_t* text, int count, const SRect& box,
                  std::uint32_t format, ARGB color) override {
        if (text == nullptr || (format & TextFormat::CalcRect)) return;
        std::size_t length = 0;
        while (text[length] != L'\0' && (count < 0 || length < static_cast<std::size_t>(count)))
            ++length;
        const std::wstring_view view(text, length);

        const std::vector<SLine> lines = Layout(view, box, format);
        const int blockHeight = static_cast<int>(lines.size()) * m_CellHeight;
        long top = box.Top;
        if (format & TextFormat::Bottom) {
            top = box.Bottom - blockHeight;
        } else if (format & TextFormat::VCenter) {
            top = box.Top + (box.Bottom - box.Top - blockHeight) / 2;
        }
        const bool clip = !(format & TextFormat::NoClip);

        for (const SLine& line : lines) {
            long x = box.Left;
            if (format & TextFormat::Right) {
                x = box.Right - line.Width;
            } else if (format & TextFormat::Center) {
                x = box.Left + (box.Right - box.Left - line.Width) / 2;
            }
            const long lineLeft = x;
            for (std::size_t i = line.Begin; i < line.End; ++i) {
                const wchar_t c = view[i];
                if (c == L'\t') {
                    x = lineLeft + TabStop(x - lineLeft, format);
                    continue;
                }
                const SGlyph& glyph = Glyph(static_cast<std::uint32_t>(c));
                if (glyph.Texture) {
                    DrawGlyph(sprite, glyph, static_cast<float>(x + glyph.OffsetX),
                              static_cast<float>(top), clip ? &box : nullptr, color);
                }
                x += glyph.Advance;
            }
            top += m_CellHeight;
        }
    }

private:
    static bool IsBreak(wchar_t c) { return c == L'\n' || c == L'\r'; }
    // Lines may wrap before an ideograph or a kana as well as at a blank.
    static bool IsWide(wchar_t c) { return c >= 0x2E80; }

    int TabStop(long x, std::uint32_t format) {
        const int tab = (format & TextFormat::ExpandTabs) ? 8 * std::max(m_SpaceAdvance, 1) : 0;
        if (tab == 0) return static_cast<int>(x) + m_SpaceAdvance;
        return static_cast<int>((x / tab + 1) * tab);
    }

    int Advance(std::wstring_view text, std::size_t begin, std::size_t end, std::uint32_t format) {
        long x = 0;
        for (std::size_t i = begin; i < end; ++i) {
            if (text[i] == L'\t') {
                x = TabStop(x, format);
            } else {
                x += Glyph(static_cast<std::uint32_t>(text[i])).Advance;
            }
        }
        return static_cast<int>(x);
    }

    std::vector<SLine> Layout(std::wstring_view text, const SRect& box, std::uint32_t format) {
        std::vector<SLine> lines;
        const bool single = (format & TextFormat::SingleLine) != 0;
        const long boxWidth = box.Right - box.Left;
        const bool wrap = (format & TextFormat::WordBreak) && !single && boxWidth > 0;

        std::size_t begin = 0;
        while (true) {
            std::size_t end = begin;
            while (end < text.size() && (single || !IsBreak(text[end]))) ++end;
            // text[begin, end) is one paragraph; wrap it into lines when asked.
            std::size_t start = begin;
            while (true) {
                if (!wrap) {
                    lines.push_back({start, end, Advance(text, start, end, format)});
                    break;
                }
                std::size_t lastFit = start;  // the end of the longest part that fits
                std::size_t breakAt = start;  // the last place the line may break
                long x = 0;
                std::size_t i = start;
                for (; i < end; ++i) {
                    const wchar_t c = text[i];
                    const long next = c == L'\t' ? TabStop(x, format)
                                                 : x + Glyph(static_cast<std::uint32_t>(c)).Advance;
                    if (c == L' ') {
                        breakAt = i;
                    } else if (IsWide(c) && i > start) {
                        breakAt = i;
                    }
                    if (next > boxWidth && c != L' ' && i > start) break;
                    x = next;
                    lastFit = i + 1;
                }
                if (i >= end) {
                    lines.push_back({start, end, Advance(text, start, end, format)});
                    break;
                }
                std::size_t lineEnd = breakAt > start ? breakAt : lastFit;
                // Blanks at the break belong to no line.
                std::size_t trimmed = lineEnd;
                while (trimmed > start && text[trimmed - 1] == L' ') --trimmed;
                lines.push_back({start, trimmed, Advance(text, start, trimmed, format)});
                start = lineEnd;
                while (start < end && text[start] == L' ') ++start;
                if (start >= end) break;
            }
            if (end >= text.size()) break;
            // CR LF is one break; a lone CR or LF is one too.
            begin = end + 1;
            if (text[end] == L'\r' && begin < text.size() && text[begin] == L'\n') ++begin;
        }
        return lines;
    }

    TTF_Font* FontFor(std::uint32_t ch) {
        if (TTF_GlyphIsProvided32(m_Font, ch)) return m_Font;
        if (!m_FallbackTried) {
            m_FallbackTried = true;
            SFaceFile face;
            if (TheFontSystem().Match(L"", 400, false, face)) {
                m_Fallback = OpenFace(face.File, face.Index, m_Scale.HorizontalDpi,
                                      m_Scale.VerticalDpi, &m_FallbackBytes);
                if (m_Fallback) TTF_SetFontStyle(m_Fallback, m_Scale.Style);
            }
        }
        if (m_Fallback && TTF_GlyphIsProvided32(m_Fallback, ch)) return m_Fallback;
        return m_Font;
    }

    const SGlyph& Glyph(std::uint32_t ch) {
        auto found = m_Glyphs.find(ch);
        if (found != m_Glyphs.end()) return found->second;
        SGlyph& glyph = m_Glyphs[ch];
        if (ch < 0x20) return glyph;  // control characters take no room

        TTF_Font* font = FontFor(ch);
        int minX = 0, advance = 0;
        if (TTF_GlyphMetrics32(font, ch, &minX, nullptr, nullptr, nullptr, &advance) != 0)
            return glyph;
        glyph.Advance = advance;
        glyph.OffsetX = std::min(minX, 0);

        SDL_Surface* surface = TTF_RenderGlyph32_Blended(font, ch, SDL_Color{255, 255, 255, 255});
        if (surface == nullptr) return glyph;
        SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                                ? surface
                                : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb != nullptr && argb->w > 0 && argb->h > 0) {
            std::vector<ARGB> pixels(static_cast<std::size_t>(argb->w) * argb->h);
            bool ink = false;
            SDL_LockSurface(argb);
            for (int y = 0; y < argb->h; ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(
                    static_cast<const std::uint8_t*>(argb->pixels) +
                    static_cast<std::size_t>(y) * argb->pitch);
                for (int x = 0; x < argb->w; ++x) {
                    // White glyphs with their coverage as alpha: the draw's colour tints them.
                    const ARGB alpha = row[x] & 0xFF000000u;
                    pixels[static_cast<std::size_t>(y) * argb->w + x] = alpha | 0x00FFFFFFu;
                    ink = ink || alpha != 0;
                }
            }
            SDL_UnlockSurface(argb);
            const std::size_t texels = pixels.size();
            if (ink && m_CachedTexels + texels > kGlyphBudget) {
                if (!m_BudgetSpent) {
                    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                                "font glyph cache full (%zu texels): glyphs past it are not drawn",
                                m_CachedTexels);
                }
                m_BudgetSpent = true;
            } else if (ink) {
                glyph.Texture =
                    m_Device.CreateTexture(argb->w, argb->h, pixels.data(), EFilter::Linear);
                glyph.Width = argb->w;
                glyph.Height = argb->h;
                if (glyph.Texture) m_CachedTexels += texels;
            }
        }
        if (argb != nullptr && argb != surface) SDL_FreeSurface(argb);
        SDL_FreeSurface(surface);
        return glyph;
    }

    static void DrawGlyph(ISprite& sprite, const SGlyph& glyph, float x, float y, const SRect* clip,
                          ARGB color) {
        float x0 = x, y0 = y, x1 = x + static_cast<float>(glyph.Width),
              y1 = y + static_cast<float>(glyph.Height);
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        if (clip != nullptr) {
            const float cl = static_cast<float>(clip->Left), ct = static_cast<float>(clip->Top);
            const float cr = static_cast<float>(clip->Right), cb = static_cast<float>(clip->Bottom);
            if (x1 <= cl || x0 >= cr || y1 <= ct || y0 >= cb) return;
            const float w = x1 - x0, h = y1 - y0;
            if (x0 < cl) {
                u0 = (cl - x0) / w;
                x0 = cl;
            }
            if (x1 > cr) {
                u1 = 1 - (x1 - cr) / w;
                x1 = cr;
            }
            if (y0 < ct) {
                v0 = (ct - y0) / h;
                y0 = ct;
            }
            if (y1 > cb) {
                v1 = 1 - (y1 - cb) / h;
                y1 = cb;
            }
        }
        const SVertex quad[4] = {
            {x0, y0, u0, v0, color},
            {x1, y0, u1, v0, color},
            {x1, y1, u1, v1, color},
            {x0, y1, u0, v1, color},
        };
        sprite.DrawLocalQuad(quad, glyph.Texture.get());
    }

    IRenderDevice& m_Device;
    TTF_Font* m_Font;
    std::shared_ptr<const SFaceImage> m_Bytes;  // what m_Font reads its face from
    TTF_Font* m_Fallback = nullptr;
    std::shared_ptr<const SFaceImage> m_FallbackBytes;
    std::size_t m_CachedTexels = 0;
    bool m_BudgetSpent = false;
    bool m_FallbackTried = false;
    SFontScale m_Scale;
    int m_CellHeight;
    int m_SpaceAdvance = 0;
    std::unordered_map<std::uint32_t, SGlyph> m_Glyphs;
};

std::unique_ptr<ITextFont> CFontSystem::CreateFont(IRenderDevice& device, const SFontDesc& desc) {
    if (!EnsureTtf()) return nullptr;
    SFaceFile face;
    if (!Match(desc.Face, desc.Weight, desc.Italic, face)) return nullptr;

    // Read the face's proportions at a large em size, then scale to the cell and width asked.
    const unsigned referenceDpi = 72u * kReferenceEm;
    std::shared_ptr<const SFaceImage> bytes;
    TTF_Font* font = OpenFace(face.File, face.Index, referenceDpi, referenceDpi, &bytes);
    if (font == nullptr) return nullptr;
    const int referenceCell = std::max(TTF_FontAscent(font) - TTF_FontDescent(font), 1);
    long advanceSum = 0;
    int advanceCount = 0;
    for (std::uint32_t ch = 0x20; ch < 0x7F; ++ch) {
        int advance = 0;
        if (TTF_GlyphIsProvided32(font, ch) &&
            TTF_GlyphMetrics32(font, ch, nullptr, nullptr, nullptr, nullptr, &advance) == 0 &&
            advance > 0) {
            advanceSum += advance;
            ++advanceCount;
        }
    }
    const double referenceWidth =
        advanceCount > 0 ? static_cast<double>(advanceSum) / advanceCount : kReferenceEm / 2.0;

    const int cell = desc.Height > 0 ? desc.Height : 0;
    double em = 0;
    if (desc.Height > 0) {
        em = static_cast<double>(desc.Height) * kReferenceEm / referenceCell;
    } else if (desc.Height < 0) {
        em = -static_cast<double>(desc.Height);
    } else {
        em = 12.0 * kReferenceEm / referenceCell;
    }
    SFontScale scale;
    scale.VerticalDpi = static_cast<unsigned>(std::max(1L, std::lround(72.0 * em)));
    scale.HorizontalDpi =
        desc.Width > 0 ? static_cast<unsigned>(std::max(
                             1L, std::lround(72.0 * desc.Width * kReferenceEm / referenceWidth)))
                       : scale.VerticalDpi;
    if (TTF_SetFontSizeDPI(font, 1, scale.HorizontalDpi, scale.VerticalDpi) != 0) {
        TTF_CloseFont(font);
        return nullptr;
    }
    // The face's own style is used when it has one; otherwise it is made bold or slanted.
    if (desc.Weight >= 600 && !face.Bold) scale.Style |= TTF_STYLE_BOLD;
    if (desc.Italic && !face.Italic) scale.Style |= TTF_STYLE_ITALIC;
    TTF_SetFontStyle(font, scale.Style);
    TTF_SetFontKerning(font, 0);

    const int cellHeight = cell > 0 ? cell : std::max(TTF_FontHeight(font), 1);
    return std::make_unique<CTextFont>(device, font, std::move(bytes), scale, cellHeight);
}

}  // namespace

IFontSystem& SystemFonts() {
    return TheFontSystem();
}

}  // namespace Platform
