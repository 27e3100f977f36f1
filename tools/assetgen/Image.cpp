// The canvas and its writers. The PNG writer stores its image data in uncompressed deflate
// blocks: bigger files, but a few lines of code and no library.
#include "tools/assetgen/Image.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace AssetGen {

// Draws on a grid of RGBA pixels and encodes the result as PNG or BMP. Shapes go through Blend,
// while grain, outlines and mirrored copies replace pixels with Set; both end in the bounds checks
// of Get and Set, so drawing past an edge is simply clipped. Hash scrambles a position and a seed
// into a repeatable number, which lets Grain give the same texture on each run. The writers build
// the whole file in memory and then save it in one go.
std::uint32_t Hash(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

static std::uint8_t Clamp8(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// t runs from 0 for a to 256 for b, not 255. Channels 100 and 200 at t = 64 give 125. Values
// beyond the range overshoot and are clamped.
SRgba Mix(SRgba a, SRgba b, int t) {
    auto m = [t](int p, int q) { return Clamp8(p + (q - p) * t / 256); };
    return SRgba{m(a.R, b.R), m(a.G, b.G), m(a.B, b.B), m(a.A, b.A)};
}

SRgba Shade(SRgba a, int amount) {
    // The white or black target borrows the alpha of a, so shading changes colour but not
    // transparency.
    return amount >= 0 ? Mix(a, SRgba{255, 255, 255, a.A}, amount)
                       : Mix(a, SRgba{0, 0, 0, a.A}, -amount);
}

CCanvas::CCanvas(int width, int height, SRgba fill)
    : W(width), H(height), Pixels(static_cast<std::size_t>(width) * height, fill) {}

SRgba CCanvas::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= W || y >= H) return {};
    return Pixels[static_cast<std::size_t>(y) * W + x];
}

void CCanvas::Set(int x, int y, SRgba c) {
    if (x < 0 || y < 0 || x >= W || y >= H) return;
    Pixels[static_cast<std::size_t>(y) * W + x] = c;
}

// Source-over blending with colours not premultiplied by alpha. White at alpha 128 over opaque
// black gives alpha 255 and channels of 255 * 128 / 255 = 128.
void CCanvas::Blend(int x, int y, SRgba c) {
    if (c.A == 255) return Set(x, y, c);
    SRgba d = Get(x, y);
    int a = c.A + d.A * (255 - c.A) / 255;
    // Both pixels are fully transparent here, and ch would divide by zero.
    if (a == 0) return Set(x, y, {});
    auto ch = [&](int s, int t) { return Clamp8((s * c.A + t * d.A * (255 - c.A) / 255) / a); };
    Set(x, y, SRgba{ch(c.R, d.R), ch(c.G, d.G), ch(c.B, d.B), Clamp8(a)});
}

void CCanvas::Fill(int x, int y, int w, int h, SRgba c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) Blend(i, j, c);
}

void CCanvas::Frame(int x, int y, int w, int h, SRgba c) {
    Fill(x, y, w, 1, c);
    Fill(x, y + h - 1, w, 1, c);
    // The sides skip the first and last rows, so in a frame at least 2 by 2 a translucent colour
    // isn't blended twice at the corners.
    Fill(x, y + 1, 1, h - 2, c);
    Fill(x + w - 1, y + 1, 1, h - 2, c);
}

void CCanvas::Disc(int cx, int cy, int r, SRgba c) {
    for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i)
            if (i * i + j * j <= r * r + r / 2) Blend(cx + i, cy + j, c);
}

void CCanvas::Ring(int cx, int cy, int r, SRgba c) {
    for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i) {
            int d = i * i + j * j;
            // Exactly the pixels of Disc(r) that are not in Disc(r - 1), so a ring around a
            // smaller disc leaves no gap and no overlap. Keep the two formulas in step.
            if (d <= r * r + r / 2 && d > (r - 1) * (r - 1) + (r - 1) / 2) Blend(cx + i, cy + j, c);
        }
}

void CCanvas::Line(int x0, int y0, int x1, int y1, SRgba c) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
        Blend(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        // Bresenham's method: err tracks the drift from the true line, and both tests use the
        // value from before either step. From (0, 0) to (3, 1) it visits (0, 0), (1, 0), (2, 1)
        // and (3, 1), both ends included.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void CCanvas::Gradient(int x, int y, int w, int h, SRgba top, SRgba bottom) {
    for (int j = 0; j < h; ++j)
        Fill(x, y + j, w, 1, Mix(top, bottom, h > 1 ? j * 256 / (h - 1) : 0));
}

void CCanvas::Grain(int x, int y, int w, int h, int strength, int seed) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            SRgba p = Get(i, j);
            if (p.A == 0) continue;
            int n = static_cast<int>(Hash(i, j, seed) % 256) - 128;
            // n lies between -128 and 127, so a strength of 32 shades by -32 to 31. Repeated calls
            // pile up, as each starts from the current colour.
            Set(i, j, Shade(p, n * strength / 128));
        }
}

void CCanvas::Outline(int x, int y, int w, int h, SRgba c) {
    // Edge pixels are gathered before painting. Otherwise a colour with alpha 0 would expose the
    // next pixels during the scan and eat into the shape.
    std::vector<std::pair<int, int>> edge;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            if (Get(i, j).A == 0) continue;
            auto clear = [&](int a, int b) {
                // The rectangle's border counts as empty, so a neighbouring picture on the same
                // canvas can't hide an edge. The outline recolours the shape's own outer pixels
                // and doesn't enlarge it.
                return a < x || b < y || a >= x + w || b >= y + h || Get(a, b).A == 0;
            };
            if (clear(i - 1, j) || clear(i + 1, j) || clear(i, j - 1) || clear(i, j + 1))
                edge.emplace_back(i, j);
        }
    for (auto [i, j] : edge) Set(i, j, c);
}

void CCanvas::MirrorCopy(int sx, int sy, int w, int h, int dx, int dy) {
    // For w = 4, source column 0 lands in column 3. Transparent pixels are copied too. The two
    // areas should not overlap, since pixels already written would be read back as source.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) Set(dx + w - 1 - i, dy + j, Get(sx + i, sy + j));
}

namespace {

std::uint32_t Crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
    static std::uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        made = true;
    }
    // Inverting on entry and exit lets one call's result be passed as crc to the next, continuing
    // the sum over split data.
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void Put32Be(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type,
              const std::vector<std::uint8_t>& body) {
    // The length counts the body alone, while the checksum covers the four type letters as well.
    Put32Be(out, static_cast<std::uint32_t>(body.size()));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    Put32Be(out, Crc32(typed.data(), typed.size()));
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

}  // namespace

bool CCanvas::WritePng(const std::string& path) const {
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(H) * (W * 4 + 1));
    for (int y = 0; y < H; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < W; ++x) {
            SRgba p = Get(x, y);
            // Gives all fully transparent pixels the same bytes, so leftover hidden colour doesn't
            // reach the file.
            if (p.A == 0) p = {};
            raw.insert(raw.end(), {p.R, p.G, p.B, p.A});
        }
    }
    std::vector<std::uint8_t> z{0x78, 0x01};
    // Adler-32 over the unpacked bytes, which zlib wants after the last block, high byte first.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block holds at most 65535 bytes. A 100 by 200 picture has 200 * 401 = 80200 bytes,
    // split into 65535 and 14665. The at == 0 test still emits one final block when there is no
    // data.
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length is repeated with its bits inverted, as the format requires; both are low byte
        // first, unlike PNG's own numbers.
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        if (last) break;
    }
    Put32Be(z, (b << 16) | a);

    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    Put32Be(ihdr, static_cast<std::uint32_t>(W));
    Put32Be(ihdr, static_cast<std::uint32_t>(H));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no interlace
    PutChunk(out, "IHDR", ihdr);
    PutChunk(out, "IDAT", z);
    PutChunk(out, "IEND", {});
    return WriteFile(path, out);
}

bool CCanvas::WriteBmp(const std::string& path, SRgba key) const {
    // Rows are padded to a multiple of 4 bytes: W = 5 needs 15 and gets 16.
    int stride = (W * 3 + 3) & ~3;
    std::uint32_t dataSize = static_cast<std::uint32_t>(stride * H);
    std::vector<std::uint8_t> out;
    auto put16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    put32(54 + dataSize);
    put32(0);
    put32(54);
    put32(40);
    put32(static_cast<std::uint32_t>(W));
    put32(static_cast<std::uint32_t>(H));  // positive: rows bottom up
    put16(1);
    put16(24);
    put32(0);
    put32(dataSize);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int y = H - 1; y >= 0; --y) {
        for (int x = 0; x < W; ++x) {
            SRgba p = Get(x, y);
            // 24-bit pixels have no alpha, so anything under half opaque becomes the key colour
            // and the rest keeps its colour unblended.
            if (p.A < 128) p = key;
            out.insert(out.end(), {p.B, p.G, p.R});
        }
        for (int pad = W * 3; pad < stride; ++pad) out.push_back(0);
    }
    return WriteFile(path, out);
}

}  // namespace AssetGen
