// A canvas of 32-bit RGBA pixels with the few drawing operations the game's pictures are made
// of, and the two file writers (PNG with stored zlib blocks, 24-bit BMP).
//
// Everything is integer arithmetic or a fixed hash, so the same program writes the same bytes
// on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace AssetGen {

struct SRgba {
    std::uint8_t R = 0, G = 0, B = 0, A = 0;
};

inline constexpr SRgba Rgb(unsigned hex, std::uint8_t a = 255) {
    return SRgba{static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
                 static_cast<std::uint8_t>(hex), a};
}

// A hash of three integers, the source of every texture's grain.
std::uint32_t Hash(int x, int y, int seed);

// Mixes a toward b by t/256.
SRgba Mix(SRgba a, SRgba b, int t);

// a made lighter (amount > 0) or darker (amount < 0), amount in 1/256.
SRgba Shade(SRgba a, int amount);

class CCanvas {
public:
    CCanvas(int width, int height, SRgba fill = {});

    int Width() const { return W; }
    int Height() const { return H; }
    SRgba Get(int x, int y) const;
    void Set(int x, int y, SRgba c);
    // Source-over of a straight-alpha colour.
    void Blend(int x, int y, SRgba c);

    void Fill(int x, int y, int w, int h, SRgba c);
    void Frame(int x, int y, int w, int h, SRgba c);
    void Disc(int cx, int cy, int r, SRgba c);
    void Ring(int cx, int cy, int r, SRgba c);
    void Line(int x0, int y0, int x1, int y1, SRgba c);
    // A vertical gradient from top to bottom.
    void Gradient(int x, int y, int w, int h, SRgba top, SRgba bottom);
    // Adds grain of the given strength (in 1/256) to the opaque pixels of a rectangle.
    void Grain(int x, int y, int w, int h, int strength, int seed);
    // Darkens the pixels of a rectangle that border on transparent ones: a one-pixel outline.
    void Outline(int x, int y, int w, int h, SRgba c);
    // Copies a rectangle of this canvas mirrored left to right onto another place of it.
    void MirrorCopy(int sx, int sy, int w, int h, int dx, int dy);

    bool WritePng(const std::string& path) const;
    // 24-bit BMP; transparent pixels are written as the key colour.
    bool WriteBmp(const std::string& path, SRgba key) const;

private:
    int W, H;
    std::vector<SRgba> Pixels;
};

}  // namespace AssetGen
