/*
 * Hands out copies of stored images by exact path, counting a request before it looks the path up.
 */
#include "platform/fake/FakeImage.h"

namespace Platform::Fake {
bool CImageFiles::Decode(const std::wstring& path, SImage& image) {
    ++DecodeCounts[path];
    auto found = Images.find(path);
    if (found == Images.end()) return false;
    image = found->second;
    return true;
}

int CImageFiles::Decodes(const std::wstring& path) const {
    auto found = DecodeCounts.find(path);
    return found == DecodeCounts.end() ? 0 : found->second;
}

SImage SolidImage(int width, int height, ARGB color) {
    SImage image;
    image.Width = width;
    image.Height = height;
    // Widening width first makes the product a size_t, so a large image does not overflow int.
    image.Pixels.assign(static_cast<std::size_t>(width) * height, color);
    return image;
}

}  // namespace Platform::Fake
