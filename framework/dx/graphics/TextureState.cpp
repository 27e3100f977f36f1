// How a texture state becomes a texture of the device: the blank texture with its fill, and the
// image file with its size, filter and colour key.
#include <algorithm>
#include <string>

#include "framework/DXTypes.h"
#include "framework/Log.h"
#include "platform/Image.h"
#include "platform/Render.h"

namespace My::DX {
namespace {

// A blank texture's size: the default (-1) is 256, zero is 1.
int BlankExtent(std::int32_t requested) {
    if (requested == STextureState::Default) return 256;
    if (requested <= 0) return 1;
    return requested;
}

// The largest texture the device side accepts; a larger request fails like a refused creation
// instead of exhausting memory.
constexpr int kMaxExtent = Platform::MaxImageExtent;

// The Direct3D sprite drawer samples every texture linearly, whatever filter
// the texture was loaded with.
constexpr Platform::EFilter kSampling = Platform::EFilter::Linear;

}  // namespace

std::unique_ptr<Platform::ITexture> STextureState::CreateTexture(
    Platform::IRenderDevice& device) const {
    const int width = BlankExtent(Width);
    const int height = BlankExtent(Height);
    if (width > kMaxExtent || height > kMaxExtent) return nullptr;
    std::vector<Platform::ARGB> pixels(static_cast<std::size_t>(width) * height, 0);
    if (FillCallback != nullptr) {
        const SVector2 texel{1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Each call gets the centre of its texel.
                const SVector2 uv{(static_cast<float>(x) + 0.5f) * texel.x,
                                  (static_cast<float>(y) + 0.5f) * texel.y};
                SVector4 out;
                FillCallback(&out, &uv, &texel, nullptr);
                pixels[static_cast<std::size_t>(y) * width + x] =
                    SColor(out.x, out.y, out.z, out.w).ToARGB();
            }
        }
    }
    return device.CreateTexture(width, height, pixels.data(), kSampling);
}

std::unique_ptr<Platform::ITexture> STextureState::CreateTextureFromFile(
    Platform::IRenderDevice& device, const std::wstring& path) const {
    // Refused before decoding when the header is of no format the loader reads, or shows the
    // image too large for the device. A file that cannot be opened is left to the decoder, which
    // fails on it as well.
    const int most = std::min(kMaxExtent, device.MaxTextureExtent());
    Platform::SImageHeader header;
    if (Platform::ReadImageFileHeader(path, header)) {
        if (header.Format == Platform::EImageFormat::None) {
            Log::Line(L"●画像の形式か大きさが読めません \"" + path + L"\"");
            return nullptr;
        }
        if (header.Width > most || header.Height > most) {
            Log::Line(L"●画像が大きすぎます " + std::to_wstring(header.Width) + L"x" +
                      std::to_wstring(header.Height) + L" (最大 " + std::to_wstring(most) +
                      L") \"" + path + L"\"");
            return nullptr;
        }
    }
    Platform::SImage image;
    if (!Platform::DecodeImageFile(path, image)) return nullptr;
    if (SrcInfo != nullptr) {
        SrcInfo->Width = static_cast<std::uint32_t>(image.Width);
        SrcInfo->Height = static_cast<std::uint32_t>(image.Height);
        SrcInfo->Depth = 1;
        SrcInfo->MipLevels = 1;
        SrcInfo->Format = 21;  // 32-bit ARGB, the form every image is decoded to
    }
    // The key is compared before scaling, so keyed texels blend as transparent black.
    Platform::KeyOutColor(image, ColorKey.ToARGB());
    const int width = Platform::TextureExtent(Width, image.Width);
    const int height = Platform::TextureExtent(Height, image.Height);
    if (width <= 0 || height <= 0 || width > most || height > most) return nullptr;
    const Platform::SImage scaled =
        Platform::ScaleImage(image, width, height, Platform::ImageFilterFromFlags(Filter));
    return device.CreateTexture(width, height, scaled.Pixels.data(), kSampling);
}

}  // namespace My::DX
