#include "platform/fake/FakeImage.h"

namespace Platform::Fake {
namespace {

CImageFiles* g_Current = nullptr;

bool Decode(const std::wstring& path, SImage& image)
{
    if (g_Current == nullptr) return false;
    ++g_Current->DecodeCounts[path];
    auto found = g_Current->Images.find(path);
    if (found == g_Current->Images.end()) return false;
    image = found->second;
    return true;
}

}  // namespace

CImageFiles::CImageFiles() : m_Previous(SetImageDecoder(&Decode)) { g_Current = this; }

CImageFiles::~CImageFiles()
{
    g_Current = nullptr;
    SetImageDecoder(m_Previous);
}

int CImageFiles::Decodes(const std::wstring& path) const
{
    auto found = DecodeCounts.find(path);
    return found == DecodeCounts.end() ? 0 : found->second;
}

SImage SolidImage(int width, int height, ARGB color)
{
    SImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels.assign(static_cast<std::size_t>(width) * height, color);
    return image;
}

}  // namespace Platform::Fake
