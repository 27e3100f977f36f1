// Image file headers of a chosen size, for the tests of the loader's size check: the header
// alone, or (where noted) a whole small file that the image library decodes.
#pragma once

#include <cstdint>
#include <string>

namespace TestCommon::Images {

inline void Put16(std::string& b, std::uint32_t v, bool big = false) {
    for (int i = 0; i < 2; ++i) b.push_back(static_cast<char>(v >> (big ? 8 - 8 * i : 8 * i)));
}
inline void Put32(std::string& b, std::uint32_t v, bool big = false) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (big ? 24 - 8 * i : 8 * i)));
}

inline std::string Png(std::uint32_t w, std::uint32_t h) {
    std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    Put32(b, w, true);
    Put32(b, h, true);
    return b + std::string(13, '\0');
}

// infoSize 12 is the old core header with 16-bit sizes; the others hold 32-bit signed sizes.
inline std::string Bmp(std::int32_t w, std::int32_t h, std::uint32_t infoSize = 40) {
    std::string b = "BM" + std::string(12, '\0');
    Put32(b, infoSize);
    if (infoSize == 12) {
        Put16(b, static_cast<std::uint32_t>(w));
        Put16(b, static_cast<std::uint32_t>(h));
    } else {
        Put32(b, static_cast<std::uint32_t>(w));
        Put32(b, static_cast<std::uint32_t>(h));
    }
    return b + std::string(28, '\0');
}

// The compressed pixels of a GIF image of n pixels of colour 1: a clear code before each pixel
// keeps every code 3 bits wide.
inline std::string GifPixels(int n) {
    std::string codes;
    unsigned acc = 0;
    int bits = 0;
    auto put = [&](unsigned code) {
        acc |= code << bits;
        for (bits += 3; bits >= 8; bits -= 8, acc >>= 8) codes.push_back(static_cast<char>(acc));
    };
    for (int i = 0; i < n; ++i) {
        put(4);
        put(1);
    }
    put(5);
    if (bits) codes.push_back(static_cast<char>(acc));
    std::string b(1, '\x02');
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::string block = codes.substr(at, 255);
        b += static_cast<char>(block.size()) + block;
    }
    return b + '\0';
}

// A whole GIF: a logical screen of sw by sh with a two-colour table (black, then red), what is
// given to come before the image, then one image of w by h, colour 1 throughout (its pixels
// left out unless asked for).
inline std::string Gif(int sw, int sh, int w, int h, const std::string& before = "",
                       bool pixels = false) {
    std::string b = "GIF89a";
    Put16(b, sw);
    Put16(b, sh);
    b += std::string("\x80\0\0\0\0\0\xFF\0\0", 9);
    b += before;
    b += ',';
    Put32(b, 0);  // at the top left of the screen
    Put16(b, w);
    Put16(b, h);
    b += '\0';
    return pixels ? b + GifPixels(w * h) + ';' : b;
}

// A JPEG's start, `before` (segments that come first), then a baseline frame header.
inline std::string Jpeg(std::uint32_t w, std::uint32_t h, const std::string& before = "") {
    std::string b("\xFF\xD8", 2);
    b += before;
    b += std::string("\xFF\xC0\x00\x11\x08", 5);
    Put16(b, h, true);
    Put16(b, w, true);
    return b + std::string("\x03", 1) + std::string(16, '\0');
}

// An application segment of n data bytes.
inline std::string JpegApp(std::uint32_t n) {
    std::string b("\xFF\xE1", 2);
    Put16(b, n + 2, true);
    return b + std::string(n, 'x');
}

// The header of an uncompressed true-colour TGA of 24-bit pixels, rows from the top; its pixels
// (blue, green, red) follow it.
inline std::string Tga(std::uint32_t w, std::uint32_t h) {
    std::string b("\0\0\x02", 3);
    b += std::string(9, '\0');
    Put16(b, w);
    Put16(b, h);
    return b + std::string("\x18\x20", 2);
}

}  // namespace TestCommon::Images
