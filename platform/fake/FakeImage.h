// An image decoder double: serves images held in memory by path and counts the decodes.
// While one exists it replaces the file decoder of platform/Image.h.
#pragma once

#include <map>
#include <string>

#include "platform/Image.h"

namespace Platform::Fake {

class CImageFiles {
public:
    CImageFiles();
    ~CImageFiles();
    CImageFiles(const CImageFiles&) = delete;
    CImageFiles& operator=(const CImageFiles&) = delete;

    // path exactly as the loader will ask for it.
    void Add(const std::wstring& path, SImage image) { Images[path] = std::move(image); }
    void Remove(const std::wstring& path) { Images.erase(path); }
    int Decodes(const std::wstring& path) const;

    std::map<std::wstring, SImage> Images;
    std::map<std::wstring, int> DecodeCounts;  // asked paths, found or not

private:
    ImageDecoder m_Previous;
};

// A width by height image of one colour.
SImage SolidImage(int width, int height, ARGB color);

}  // namespace Platform::Fake
