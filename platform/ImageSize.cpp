// The size of an image read from the first bytes of its file, so that an image too large for
// the device is refused before it is decoded (a 9000 by 9000 picture decodes to 324 MB, and is
// stretched into a second copy of that before the device could say no).
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/File.h"
#include "platform/Image.h"

namespace Platform {
namespace {

std::uint32_t Big16(const unsigned char* p) {
    return std::uint32_t(p[0]) << 8 | p[1];
}
std::uint32_t Big32(const unsigned char* p) {
    return Big16(p) << 16 | Big16(p + 2);
}
std::uint32_t Little16(const unsigned char* p) {
    return std::uint32_t(p[1]) << 8 | p[0];
}
std::uint32_t Little32(const unsigned char* p) {
    return Little16(p + 2) << 16 | Little16(p);
}

// JPEG: the frame header (one of the SOF markers) carries the size; it follows the other
// segments at the start of the file, each of which gives its own length.
bool JpegSize(const unsigned char* b, std::size_t n, std::uint32_t& w, std::uint32_t& h) {
    std::size_t at = 2;
    while (at + 9 <= n) {
        if (b[at] != 0xFF) return false;
        const unsigned char marker = b[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            h = Big16(b + at + 5);
            w = Big16(b + at + 7);
            return true;
        }
        at += 2 + Big16(b + at + 2);
    }
    return false;
}

}  // namespace

bool ReadImageSize(const std::wstring& path, int& width, int& height) {
    std::unique_ptr<IReadStream> file = Files().OpenRead(path);
    if (!file) return false;
    // Enough for the headers, and for the segments that come before a JPEG's frame header.
    unsigned char b[65536];
    const std::size_t n = file->Read(b, sizeof b);
    std::uint32_t w = 0, h = 0;
    if (n >= 24 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0 &&
        std::memcmp(b + 12, "IHDR", 4) == 0) {
        w = Big32(b + 16);
        h = Big32(b + 20);
    } else if (n >= 26 && b[0] == 'B' && b[1] == 'M') {
        const std::uint32_t header = Little32(b + 14);
        if (header == 12) {
            w = Little16(b + 18);
            h = Little16(b + 20);
        } else {
            // The height is negative for rows stored top-down.
            const auto sw = static_cast<std::int32_t>(Little32(b + 18));
            const auto sh = static_cast<std::int32_t>(Little32(b + 22));
            w = sw < 0 ? 0u - static_cast<std::uint32_t>(sw) : static_cast<std::uint32_t>(sw);
            h = sh < 0 ? 0u - static_cast<std::uint32_t>(sh) : static_cast<std::uint32_t>(sh);
        }
    } else if (n >= 10 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0)) {
        w = Little16(b + 6);
        h = Little16(b + 8);
    } else if (n >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
        if (!JpegSize(b, n, w, h)) return false;
    } else {
        return false;
    }
    width = w > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(w);
    height = h > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(h);
    return true;
}

}  // namespace Platform
