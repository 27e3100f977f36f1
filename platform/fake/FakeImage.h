// An image decoder double: serves images held in memory by path and counts the decodes.
// Installed with Platform::SetImageDecoder.
#pragma once

#include <map>
#include <string>

#include "platform/Image.h"

namespace Platform::Fake {

class CImageFiles final : public IImageDecoder {
public:
    bool Decode(const std::wstring& path, SImage& image) override;

    // path exactly as the loader will ask for it.
    void Add(const std::wstring& path, SImage image) { Images[path] = std::move(image); }
    void Remove(const std::wstring& path) { Images.erase(path); }
    int Decodes(const std::wstring& path) const;

    std::map<std::wstring, SImage> Images;
    std::map<std::wstring, int> DecodeCounts;  // asked paths, found or not
};

// A width by height image of one colour.
SImage SolidImage(int width, int height, ARGB color);

}  // namespace Platform::Fake
