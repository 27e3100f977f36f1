// Images in memory and the texture loader's pixel work: decoding a file, keying a colour out,
// scaling into a texture of another size.
//
// Pixels are 32-bit ARGB, straight (not premultiplied) alpha, row after row from the top. The
// helpers here run on the CPU only; the caller makes a device texture of the result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/File.h"
#include "platform/Render.h"

namespace Platform {

struct SImage {
    int Width = 0;
    int Height = 0;
    std::vector<ARGB> Pixels;  // Width * Height values
};

// How an image is resampled into a texture of another size, after the image filters of the
// original texture loader (their values in the low byte of the filter flags).
enum class EImageFilter {
    None,      // no scaling: the image is copied to the top-left corner, the rest transparent black
    Point,     // nearest texel
    Linear,    // bilinear between texel centres
    Triangle,  // area average when shrinking, bilinear when growing
    Box,       // the same
};

// The image filter named by a loader's filter flags (1 none, 2 point, 3 linear, 4 triangle,
// 5 box; the default value -1 means triangle; higher bits such as dithering are ignored).
EImageFilter ImageFilterFromFlags(std::uint32_t flags);

// The image formats the loader reads. Each has its size read from its header before it is
// decoded, and a file is decoded only as the format its header was read as; every other format
// (TIFF, WebP, SVG, QOI, PCX, XPM, XCF, ICO and the rest the image library knows) is refused.
enum class EImageFormat { None, Png, Bmp, Gif, Jpeg, Tga, Pnm /* PBM, PGM, PPM */ };

struct SImageHeader {
    EImageFormat Format = EImageFormat::None;  // None: no image the loader reads
    int Width = 0;                             // as declared, at most INT_MAX
    int Height = 0;
};

// The largest width or height of an image that is decoded at all; the device may take less.
inline constexpr int MaxImageExtent = 8192;

// The format and size an image file declares, read from its header without decoding it. Format
// None for other formats and for headers that are cut short or broken.
SImageHeader ReadImageHeader(IReadStream& file);
SImageHeader ReadImageHeader(std::string_view bytes);
// The same for a file through the file layer; false when the file cannot be opened.
bool ReadImageFileHeader(const std::wstring& path, SImageHeader& header);

// Decodes an image file into straight-alpha ARGB, through the process's decoder. The path may use
// backslashes. False when the file cannot be read or decoded; the real decoder also refuses a
// file of no format above and one wider or taller than MaxImageExtent, from its header.
bool DecodeImageFile(const std::wstring& path, SImage& image);

// Every texel whose full 32-bit value equals key becomes 0x00000000. A key of 0 keys nothing
// out (transparent black stays what it is).
void KeyOutColor(SImage& image, ARGB key);

// The image resampled to width by height.
SImage ScaleImage(const SImage& image, int width, int height, EImageFilter filter);

// The least power of two not below n (1 for n below 1).
int RoundUpToPowerOfTwo(int n);

// The texture size the loader gives a requested size: -1 (the default) or 0 take the image's
// size rounded up to a power of two; -2 and -3 take the image's size as it is; any other value
// is used as it is.
int TextureExtent(int requested, int imageExtent);

// What reads image files: the real one decodes them with the image library.
class IImageDecoder {
public:
    virtual ~IImageDecoder() = default;
    // False when the file cannot be read or decoded.
    virtual bool Decode(const std::wstring& path, SImage& image) = 0;
};

// The process's image decoder: the real one unless a test installed its own.
IImageDecoder& ImageDecoder();
// Installs an image decoder (null restores the real one). The caller keeps ownership.
void SetImageDecoder(IImageDecoder* decoder);

}  // namespace Platform
