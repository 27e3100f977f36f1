// The format and size of an image read from its header, so that an image too large for the device
// is refused before it is decoded (a 9000 by 9000 picture decodes to 324 MB, and is stretched into
// a second copy of that before the device could say no), and so that nothing is decoded whose
// size was not read: the decoder is handed the format found here and decodes only that.
//
// Each reader follows its format's header the way the decoder does, and gives up (no format)
// wherever the two could read the header differently, so the size read is never smaller than
// the size decoded.
#include <algorithm>
#include <climits>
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

// The bytes of a file by offset: the readers below step through headers a few bytes at a time,
// and some (a JPEG's segments, a GIF's blocks) far into the file. A stream is read through a
// small window; bytes already in memory are read in place.
class CBytes {
public:
    explicit CBytes(IReadStream& file) : m_File(&file) {}
    explicit CBytes(std::string_view bytes)
        : m_Window(reinterpret_cast<const unsigned char*>(bytes.data())), m_Filled(bytes.size()) {}

    // n bytes (at most the window) at offset; false where the file has fewer.
    bool At(std::uint64_t offset, unsigned char* out, std::size_t n) {
        if (offset < m_Start || offset + n > m_Start + m_Filled) {
            if (m_File == nullptr || !m_File->Seek(offset)) return false;
            m_Start = offset;
            m_Filled = m_File->Read(m_Buffer, sizeof m_Buffer);
            if (n > m_Filled) return false;
        }
        std::memcpy(out, m_Window + (offset - m_Start), n);
        return true;
    }
    // The byte at offset, or -1 past the end.
    int Byte(std::uint64_t offset) {
        unsigned char b;
        return At(offset, &b, 1) ? b : -1;
    }

private:
    IReadStream* m_File = nullptr;
    unsigned char m_Buffer[4096];
    const unsigned char* m_Window = m_Buffer;
    std::uint64_t m_Start = 0;
    std::size_t m_Filled = 0;
};

struct SSize {
    std::uint32_t W = 0, H = 0;
};

// PNG: the first chunk must be the image header, which gives the size.
bool PngSize(CBytes& b, SSize& s) {
    unsigned char h[24];
    if (!b.At(0, h, sizeof h) || std::memcmp(h + 12, "IHDR", 4) != 0) return false;
    s = {Big32(h + 16), Big32(h + 20)};
    return true;
}

// BMP: the size is in the info header, 16-bit in the old core header of 12 bytes and 32-bit
// signed in those of 40 bytes and more (a negative height stores the rows top-down). The decoder
// reads no size from headers of other lengths.
bool BmpSize(CBytes& b, SSize& s) {
    unsigned char h[26];
    if (!b.At(0, h, sizeof h)) return false;
    const std::uint32_t header = Little32(h + 14);
    if (header != 12 && header < 40) return false;
    if (header == 12) {
        s = {Little16(h + 18), Little16(h + 20)};
        return true;
    }
    auto magnitude = [](std::uint32_t v) {
        const auto sv = static_cast<std::int32_t>(v);
        return sv < 0 ? 0u - v : v;
    };
    s = {magnitude(Little32(h + 18)), magnitude(Little32(h + 22))};
    return true;
}

// GIF: the decoder makes its picture the size of the first image descriptor, which follows the
// colour table and any extension blocks; the logical screen size is counted too. Bytes between
// blocks that start none are stepped over one by one, as the decoder does.
bool GifSize(CBytes& b, SSize& s) {
    unsigned char h[13];
    if (!b.At(0, h, sizeof h)) return false;
    s = {Little16(h + 6), Little16(h + 8)};
    std::uint64_t at = 13;
    if (h[10] & 0x80) at += 3u << ((h[10] & 7) + 1);
    for (;;) {
        const int c = b.Byte(at);
        if (c < 0 || c == ';') return true;  // no image: nothing is decoded
        if (c == '!') {
            at += 2;  // the introducer and the label, then sub-blocks up to an empty one
            for (int n; (n = b.Byte(at)) > 0;) at += 1 + static_cast<unsigned>(n);
            if (b.Byte(at) < 0) return true;
            ++at;
        } else if (c == ',') {
            unsigned char d[9];
            if (!b.At(at + 1, d, sizeof d)) return true;
            s.W = std::max(s.W, Little16(d + 4));
            s.H = std::max(s.H, Little16(d + 6));
            return true;
        } else {
            ++at;
        }
    }
}

// JPEG: the frame header (one of the SOF markers) carries the size; it follows the other
// segments, each of which gives its own length. A file that breaks that structure before the
// frame header is not read: the decoder might look for markers in what follows.
bool JpegSize(CBytes& b, SSize& s) {
    std::uint64_t at = 2;
    for (;;) {
        if (b.Byte(at) != 0xFF) return false;
        int marker;
        while ((marker = b.Byte(at + 1)) == 0xFF) ++at;  // fill bytes
        if (marker < 0) return false;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {  // no length follows
            at += 2;
            continue;
        }
        // A second start, the end, the scan or a stuffed zero before any frame header: broken.
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || marker == 0x00) return false;
        unsigned char seg[7];
        if (!b.At(at + 2, seg, frame ? 7 : 2)) return false;
        const std::uint32_t length = Big16(seg);
        if (length < 2) return false;
        if (frame) {
            s = {Big16(seg + 5), Big16(seg + 3)};
            return true;
        }
        at += 2 + length;
    }
}

// PNM (PBM, PGM, PPM): the magic number, then width and height in decimal, separated by white
// space and comments that run from '#' to the end of the line. The decoder takes the character
// after a number as its end whatever it is, so a comment that starts right after a digit would be
// read as header by it: such a header is not read here.
bool PnmSize(CBytes& b, SSize& s) {
    auto space = [](int c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    std::uint64_t at = 2;
    const int after = b.Byte(at);
    if (!space(after) && after != '#') return false;
    std::uint32_t value[2];
    for (std::uint32_t& v : value) {
        int c;
        for (;;) {
            c = b.Byte(at);
            if (c == '#') {
                while ((c = b.Byte(++at)) >= 0 && c != '\n' && c != '\r') {}
            }
            if (!space(c)) break;
            ++at;
        }
        if (c < '0' || c > '9') return false;
        std::uint64_t n = 0;
        for (; c >= '0' && c <= '9'; c = b.Byte(++at))
            n = std::min<std::uint64_t>(n * 10 + (c - '0'), UINT32_MAX);
        if (!space(c)) return false;
        v = static_cast<std::uint32_t>(n);
        ++at;
    }
    s = {value[0], value[1]};
    return true;
}

// TGA has no magic number: a header is taken for one when its colour map type, image type and
// pixel depth are values the format defines. Only files that match no other format are tried.
bool TgaSize(CBytes& b, SSize& s) {
    unsigned char h[18];
    if (!b.At(0, h, sizeof h)) return false;
    const int mapType = h[1], type = h[2], depth = h[16], mapDepth = h[7];
    const bool mapped = type == 1 || type == 9;
    const bool known = mapped || type == 2 || type == 3 || type == 10 || type == 11;
    if (mapType > 1 || !known || (mapped && mapType != 1)) return false;
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
    if (mapType == 1 && mapDepth != 15 && mapDepth != 16 && mapDepth != 24 && mapDepth != 32)
        return false;
    s = {Little16(h + 12), Little16(h + 14)};
    return true;
}

// Which reader a file's first bytes call for, and what it read.
SImageHeader ReadHeader(CBytes& b) {
    unsigned char m[8];
    for (int i = 0; i < 8; ++i) m[i] = static_cast<unsigned char>(std::max(b.Byte(i), 0));
    EImageFormat format;
    SSize s;
    bool read;
    if (std::memcmp(m, "\x89PNG\r\n\x1a\n", 8) == 0) {
        format = EImageFormat::Png;
        read = PngSize(b, s);
    } else if (m[0] == 'B' && m[1] == 'M') {
        format = EImageFormat::Bmp;
        read = BmpSize(b, s);
    } else if (std::memcmp(m, "GIF87a", 6) == 0 || std::memcmp(m, "GIF89a", 6) == 0) {
        format = EImageFormat::Gif;
        read = GifSize(b, s);
    } else if (m[0] == 0xFF && m[1] == 0xD8) {
        format = EImageFormat::Jpeg;
        read = JpegSize(b, s);
    } else if (m[0] == 'P' && m[1] >= '1' && m[1] <= '6') {
        format = EImageFormat::Pnm;
        read = PnmSize(b, s);
    } else {
        format = EImageFormat::Tga;
        read = TgaSize(b, s);
    }
    SImageHeader header;
    if (!read) return header;
    header.Format = format;
    header.Width = s.W > INT_MAX ? INT_MAX : static_cast<int>(s.W);
    header.Height = s.H > INT_MAX ? INT_MAX : static_cast<int>(s.H);
    return header;
}

}  // namespace

SImageHeader ReadImageHeader(IReadStream& file) {
    CBytes b(file);
    return ReadHeader(b);
}

SImageHeader ReadImageHeader(std::string_view bytes) {
    CBytes b(bytes);
    return ReadHeader(b);
}

bool ReadImageFileHeader(const std::wstring& path, SImageHeader& header) {
    std::unique_ptr<IReadStream> file = Files().OpenRead(path);
    if (!file) return false;
    header = ReadImageHeader(*file);
    return true;
}

}  // namespace Platform
