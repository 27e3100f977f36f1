// Image files through SDL2_image, and the CPU side of the texture loader: colour key, scaling.
//
// The Direct3D texture loader scales an image into its texture rather than padding it,
// and the scripts' source rectangles are written against that, so a 3 by 5 image loaded at the
// default size fills all of its 4 by 8 texture.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "platform/File.h"
#include "platform/Image.h"
#include "platform/sdl/SdlWindow.h"

namespace Platform {
namespace {

// An SDL stream over a file of the file layer, so the decoder reads the file that was opened and
// whose header was read, without a copy of it in memory.
IReadStream& FileOf(SDL_RWops* rw) {
    return *static_cast<IReadStream*>(rw->hidden.unknown.data1);
}

Sint64 StreamSize(SDL_RWops* rw) {
    return static_cast<Sint64>(FileOf(rw).Size());
}

// The file layer seeks only to absolute offsets, so the three SDL origins are turned into one
// here; any whence other than SET or CUR counts from the end. With a file of 100 bytes, an offset
// of -4 from the end seeks to 96.
Sint64 StreamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    IReadStream& file = FileOf(rw);
    const Sint64 base = whence == RW_SEEK_SET   ? 0
                        : whence == RW_SEEK_CUR ? static_cast<Sint64>(file.Tell())
                                                : static_cast<Sint64>(file.Size());
    const Sint64 target = base + offset;
    // A negative target must be refused before the cast, which would turn it into a huge unsigned
    // offset.
    if (target < 0 || !file.Seek(static_cast<std::uint64_t>(target))) {
        SDL_SetError("seek outside the file");
        return -1;
    }
    return target;
}

size_t StreamRead(SDL_RWops* rw, void* out, size_t size, size_t count) {
    // A zero size would divide by zero here and in the return below, and a product past SIZE_MAX
    // would wrap to a short read.
    if (size == 0 || count > SIZE_MAX / size) return 0;
    // SDL counts whole items, not bytes: 10 bytes read with a size of 4 return 2.
    return FileOf(rw).Read(out, size * count) / size;
}

size_t StreamWrite(SDL_RWops*, const void*, size_t, size_t) {
    return 0;
}

// Frees only the SDL wrapper. The file belongs to whoever opened it and stays open.
int StreamClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

// The stream keeps only the address of the file, so the file must outlive it. The caller releases
// the result with SDL_RWclose, which ends in StreamClose.
SDL_RWops* StreamSource(IReadStream& file) {
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &file;
    rw->size = StreamSize;
    rw->seek = StreamSeek;
    rw->read = StreamRead;
    rw->write = StreamWrite;
    rw->close = StreamClose;
    return rw;
}

// The loaders leave the source open whether they succeed or fail, so closing it stays with the
// caller.
SDL_Surface* LoadAs(EImageFormat format, SDL_RWops* source) {
    switch (format) {
        case EImageFormat::Png:
            return IMG_LoadPNG_RW(source);
        case EImageFormat::Bmp:
            return IMG_LoadBMP_RW(source);
        case EImageFormat::Gif:
            return IMG_LoadGIF_RW(source);
        case EImageFormat::Jpeg:
            return IMG_LoadJPG_RW(source);
        case EImageFormat::Tga:
            return IMG_LoadTGA_RW(source);
        case EImageFormat::Pnm:
            return IMG_LoadPNM_RW(source);
        case EImageFormat::None:
            break;
    }
    return nullptr;
}

// The image is written only once decoding and conversion have both succeeded; an earlier failure
// leaves it as it was passed in.
bool DecodeWithSdlImage(const std::wstring& path, SImage& image) {
    // The initialiser of a local static runs once, at the first decode, even when several threads
    // arrive together.
    static const bool initialised = [] {
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        return true;
    }();
    (void)initialised;

    // Read through the file layer: names are exact, and nothing but a regular file is opened.
    std::unique_ptr<IReadStream> file = Files().OpenRead(path);
    if (!file) return false;
    // Only a format whose size was read is decoded, and only as that format, so no header the
    // size reader does not know can make the decoder allocate.
    const SImageHeader header = ReadImageHeader(*file);
    // The rewind comes last because reading the header moved the stream, and the decoders start at
    // the current position. An extent equal to MaxImageExtent still passes.
    if (header.Format == EImageFormat::None || header.Width > MaxImageExtent ||
        header.Height > MaxImageExtent || !file->Seek(0))
        return false;
    SDL_RWops* source = StreamSource(*file);
    if (source == nullptr) return false;
    SDL_Surface* loaded = LoadAs(header.Format, source);
    // Closed before the result is checked, so a failed decode releases the stream too; the surface
    // holds its own pixels and no longer needs it.
    SDL_RWclose(source);
    if (loaded == nullptr) return false;
    // Only a larger surface is refused. A smaller one is accepted, and the image takes the
    // surface's size, not the header's.
    if (loaded->w > header.Width || loaded->h > header.Height) {
        SDL_FreeSurface(loaded);  // the header was read otherwise than the decoder read it
        return false;
    }
    // A palette image's transparent index (colour key) becomes alpha 0 in the conversion.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (argb == nullptr) return false;

    image.Width = argb->w;
    image.Height = argb->h;
    image.Pixels.assign(static_cast<std::size_t>(argb->w) * argb->h, 0);
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        // Rows are copied one at a time because the surface's pitch may include padding, while
        // Pixels is packed tightly: a row of 3 texels takes 12 bytes whatever the pitch is.
        std::memcpy(&image.Pixels[static_cast<std::size_t>(y) * argb->w],
                    static_cast<const std::uint8_t*>(argb->pixels) +
                        static_cast<std::size_t>(y) * argb->pitch,
                    static_cast<std::size_t>(argb->w) * 4);
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return image.Width > 0 && image.Height > 0;
}

class CSdlImageDecoder final : public IImageDecoder {
public:
    bool Decode(const std::wstring& path, SImage& image) override {
        return DecodeWithSdlImage(path, image);
    }
};

// Not owned; null selects the built-in decoder.
IImageDecoder* g_Decoder = nullptr;

// Channels stay on the 0 to 255 scale but as floats, so that blending keeps its fractions until
// Pack rounds them.
struct SChannels {
    float A = 0, R = 0, G = 0, B = 0;
};

SChannels Unpack(ARGB c) {
    return {static_cast<float>(c >> 24), static_cast<float>((c >> 16) & 0xFF),
            static_cast<float>((c >> 8) & 0xFF), static_cast<float>(c & 0xFF)};
}

// Rounds halves up, so 127.5 becomes 128, and clamps before the conversion to an integer, which is
// undefined for a float out of range.
ARGB Pack(const SChannels& c) {
    auto byte = [](float v) {
        const float r = std::floor(v + 0.5f);
        return static_cast<ARGB>(std::clamp(r, 0.0f, 255.0f));
    };
    return byte(c.A) << 24 | byte(c.R) << 16 | byte(c.G) << 8 | byte(c.B);
}

// Coordinates outside the image read the nearest edge texel. The image must be at least 1 by 1, or
// the clamp bounds would cross; ScaleImage returns early for an empty one.
ARGB At(const SImage& image, int x, int y) {
    x = std::clamp(x, 0, image.Width - 1);
    y = std::clamp(y, 0, image.Height - 1);
    return image.Pixels[static_cast<std::size_t>(y) * image.Width + x];
}

// The source coordinate (in texels, centres at .5) that the centre of destination texel d maps to.
float SourceCentre(int d, int dst, int src) {
    // Scaling 3 texels to 4 maps texel 0 to -0.125 and texel 3 to 2.125, both beyond the outermost
    // centres; At absorbs the overshoot.
    return (static_cast<float>(d) + 0.5f) * static_cast<float>(src) / static_cast<float>(dst) -
           0.5f;
}

ARGB SampleLinear(const SImage& image, float sx, float sy) {
    // Floor, not truncation: -0.125 must give x0 = -1 and fx = 0.875, where both neighbours clamp
    // to texel 0. Truncation would give a negative weight.
    const int x0 = static_cast<int>(std::floor(sx));
    const int y0 = static_cast<int>(std::floor(sy));
    const float fx = sx - static_cast<float>(x0);
    const float fy = sy - static_cast<float>(y0);
    const SChannels c00 = Unpack(At(image, x0, y0)), c10 = Unpack(At(image, x0 + 1, y0));
    const SChannels c01 = Unpack(At(image, x0, y0 + 1)), c11 = Unpack(At(image, x0 + 1, y0 + 1));
    // Blends along x in the upper pair (a, b) and the lower pair (c, d), then along y. Each
    // channel is mixed on its own, so alpha does not weight the colours.
    auto mix = [&](float a, float b, float c, float d) {
        return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
    };
    return Pack({mix(c00.A, c10.A, c01.A, c11.A), mix(c00.R, c10.R, c01.R, c11.R),
                 mix(c00.G, c10.G, c01.G, c11.G), mix(c00.B, c10.B, c01.B, c11.B)});
}

// The average over the source area that destination texel (dx, dy) covers, each source texel
// weighted by how much of it lies inside.
ARGB SampleArea(const SImage& image, int dx, int dy, int width, int height) {
    // Going from 5 texels to 2, texel 0 covers 0 to 2.5 and texel 1 covers 2.5 to 5, so source
    // texel 2 gives half its weight to each.
    const double sx0 = static_cast<double>(dx) * image.Width / width;
    const double sx1 = static_cast<double>(dx + 1) * image.Width / width;
    const double sy0 = static_cast<double>(dy) * image.Height / height;
    const double sy1 = static_cast<double>(dy + 1) * image.Height / height;
    double a = 0, r = 0, g = 0, b = 0, total = 0;
    // The start is never negative, so truncation finds the first texel touched, even partly. The
    // check against the height keeps a rounded-up sy1 from reading past the last row.
    for (int y = static_cast<int>(sy0); y < image.Height && y < sy1; ++y) {
        const double wy = std::min<double>(y + 1, sy1) - std::max<double>(y, sy0);
        for (int x = static_cast<int>(sx0); x < image.Width && x < sx1; ++x) {
            const double w = wy * (std::min<double>(x + 1, sx1) - std::max<double>(x, sx0));
            if (w <= 0) continue;
            const SChannels c = Unpack(image.Pixels[static_cast<std::size_t>(y) * image.Width + x]);
            a += c.A * w;
            r += c.R * w;
            g += c.G * w;
            b += c.B * w;
            total += w;
        }
    }
    // Without any covered area the division below would be by zero, so the texel at the corner is
    // taken instead.
    if (total <= 0) return At(image, static_cast<int>(sx0), static_cast<int>(sy0));
    return Pack({static_cast<float>(a / total), static_cast<float>(r / total),
                 static_cast<float>(g / total), static_cast<float>(b / total)});
}

}  // namespace

// Only the low byte selects a filter: 0x30002 gives Point. Values outside 1 to 5 give Triangle.
EImageFilter ImageFilterFromFlags(std::uint32_t flags) {
    if (flags == 0xFFFFFFFFu) return EImageFilter::Triangle;
    switch (flags & 0xFF) {
        case 1:
            return EImageFilter::None;
        case 2:
            return EImageFilter::Point;
        case 3:
            return EImageFilter::Linear;
        case 4:
            return EImageFilter::Triangle;
        case 5:
            return EImageFilter::Box;
        default:
            return EImageFilter::Triangle;
    }
}

// Resets the image first, so a failed decode cannot leave an earlier picture in it.
bool DecodeImageFile(const std::wstring& path, SImage& image) {
    image = SImage{};
    return ImageDecoder().Decode(path, image);
}

// The choice is made on every call, so a decoder set later takes effect at the next decode.
IImageDecoder& ImageDecoder() {
    static CSdlImageDecoder real;
    return g_Decoder ? *g_Decoder : real;
}

// The caller keeps ownership and must keep the decoder alive until it is replaced; null brings
// back the built-in one.
void SetImageDecoder(IImageDecoder* decoder) {
    g_Decoder = decoder;
}

// The match is exact and includes alpha: a key of 0xFF000000 clears opaque black but not
// 0x80000000. Blending filters change colours, so key out before scaling. A key of 0 means no
// colour key.
void KeyOutColor(SImage& image, ARGB key) {
    if (key == 0) return;
    for (ARGB& texel : image.Pixels) {
        if (texel == key) texel = 0;
    }
}

// Negative sizes become 0. An empty source gives a fully transparent image of the requested size,
// and the early return also keeps the divisions by the output size away from zero.
SImage ScaleImage(const SImage& image, int width, int height, EImageFilter filter) {
    SImage out;
    out.Width = std::max(width, 0);
    out.Height = std::max(height, 0);
    out.Pixels.assign(static_cast<std::size_t>(out.Width) * out.Height, 0);
    if (image.Width <= 0 || image.Height <= 0 || out.Pixels.empty()) return out;
    const bool sameSize = image.Width == out.Width && image.Height == out.Height;

    for (int y = 0; y < out.Height; ++y) {
        for (int x = 0; x < out.Width; ++x) {
            ARGB& texel = out.Pixels[static_cast<std::size_t>(y) * out.Width + x];
            // At equal size the texels are copied unchanged, whatever the filter.
            if (sameSize) {
                texel = image.Pixels[static_cast<std::size_t>(y) * image.Width + x];
                continue;
            }
            switch (filter) {
                case EImageFilter::None:
                    // No scaling: the image sits at the top left, cropped or filled with
                    // transparent texels. A 3 by 5 image in 4 by 8 leaves column 3 and rows 5 to 7
                    // at 0.
                    texel = x < image.Width && y < image.Height
                                ? image.Pixels[static_cast<std::size_t>(y) * image.Width + x]
                                : 0;
                    break;
                case EImageFilter::Point:
                    // Integer division rounds down, so 3 texels spread over 4 read columns 0, 0,
                    // 1, 2.
                    texel = At(image, x * image.Width / out.Width, y * image.Height / out.Height);
                    break;
                case EImageFilter::Linear:
                    texel = SampleLinear(image, SourceCentre(x, out.Width, image.Width),
                                         SourceCentre(y, out.Height, image.Height));
                    break;
                case EImageFilter::Triangle:
                case EImageFilter::Box:
                    // Shrinking in one direction is enough to choose the area average, since
                    // linear sampling reads only two texels per axis and would skip others in a
                    // strong reduction. Along an axis that grows, the area is simply narrower than
                    // a texel.
                    if (out.Width < image.Width || out.Height < image.Height) {
                        texel = SampleArea(image, x, y, out.Width, out.Height);
                    } else {
                        texel = SampleLinear(image, SourceCentre(x, out.Width, image.Width),
                                             SourceCentre(y, out.Height, image.Height));
                    }
                    break;
            }
        }
    }
    return out;
}

// Gives 8 for both 5 and 8, and 1 for anything below 2. Doubling stops at 1 << 30, the largest
// power of two an int holds, so a larger n gets a result below itself.
int RoundUpToPowerOfTwo(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

// For an image extent of 600, a request of 0 or -1 gives 1024, -2 or -3 gives 600, and 256 stays
// 256. Other negative requests pass through unchanged.
int TextureExtent(int requested, int imageExtent) {
    if (requested == -1 || requested == 0) return RoundUpToPowerOfTwo(imageExtent);
    // -2 and -3 ask for the image's own size, not rounded.
    if (requested == -2 || requested == -3) return imageExtent;
    return requested;
}

}  // namespace Platform
