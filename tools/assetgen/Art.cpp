// The game's pictures: four chip sheets (one per map layer), the sprite sheet and the HUD
// bitmap. Every sheet is a power of two on each side, so the texture loader takes it as it is.
//
// Chip sheets are cut in 32-pixel cells; cells (0, 0) and (1, 0) stay empty, since the map
// draws nothing for them. Where each picture lies is written down in stageload.nut.
#include <algorithm>
#include <cmath>
#include <string>

#include "tools/assetgen/Art.h"
#include "tools/assetgen/Image.h"

namespace AssetGen {

namespace {

// Draws the pictures with plain shape calls at fixed pixel positions, then writes them to disk.
// WriteImages makes one canvas for each picture, hands it to a Make function and saves it; the
// Make functions place small painters such as Bricks or Walker at a cell's top left corner. The
// painters keep no state between calls: variety comes from the seeds passed to Hash and Grain, and
// from flags such as pose or frame. Within a painter order matters, since later shapes lie over
// earlier ones, so backgrounds come first and outlines near the end.
constexpr int C = 32;  // chip size

// The palette: a small set of colours shared by every sheet, so the game looks of one piece.
constexpr SRgba Ink = Rgb(0x1B1A2E);
// Lo and Hi mark the dark and the light shade of the colour between them. Painters use the three
// together for shadow, face and lit edge, so a new colour needs all three only if it goes to such
// a painter.
constexpr SRgba GrassHi = Rgb(0x8CE05A), Grass = Rgb(0x4FB342), GrassLo = Rgb(0x2E7D3A);
constexpr SRgba Dirt = Rgb(0x9A6238), DirtLo = Rgb(0x6B3F25), DirtHi = Rgb(0xC08552);
constexpr SRgba Stone = Rgb(0x8A8FA3), StoneLo = Rgb(0x585C70), StoneHi = Rgb(0xB9BECF);
constexpr SRgba Wood = Rgb(0xB07A3E), WoodLo = Rgb(0x7A4F26), WoodHi = Rgb(0xD9A25E);
constexpr SRgba Iron = Rgb(0x5F6B7A), IronHi = Rgb(0x9AA8B8), IronLo = Rgb(0x363D49);
constexpr SRgba Purple = Rgb(0x6A4C93), PurpleLo = Rgb(0x45306A), PurpleHi = Rgb(0x9378BD);
constexpr SRgba Metal = Rgb(0x7B8794), MetalLo = Rgb(0x4A525C), MetalHi = Rgb(0xC3CDD6);
constexpr SRgba Red = Rgb(0xD94A4A), RedLo = Rgb(0x8E2A34), RedHi = Rgb(0xFF8A7A);
constexpr SRgba Blue = Rgb(0x3B6FD1), BlueLo = Rgb(0x274A91), BlueHi = Rgb(0x7FA9F0);
constexpr SRgba Skin = Rgb(0xF2C79B), SkinLo = Rgb(0xC98F66);
constexpr SRgba Gold = Rgb(0xF6C945), GoldLo = Rgb(0xC48A1C), GoldHi = Rgb(0xFFF2A8);
constexpr SRgba White = Rgb(0xFFFFFF), Black = Rgb(0x000000);
constexpr SRgba Cyan = Rgb(0x5FE3F0), CyanHi = Rgb(0xD2FBFF);
constexpr SRgba Orange = Rgb(0xF08A2E), Slime = Rgb(0x63C74D), SlimeLo = Rgb(0x2F7D32);

// ---- the main layer: what the player stands on ----

void Bricks(CCanvas& c, int x, int y, SRgba face, SRgba lo, SRgba hi, int seed) {
    // The whole cell is first filled with the dark shade, and the bricks are laid over it. Each
    // brick is 15 by 7 on a grid of 16 by 8, so the one pixel left free shows as mortar.
    c.Fill(x, y, C, C, lo);
    for (int row = 0; row < 4; ++row) {
        // Odd rows shift by half a brick, which is why b starts at -1: that brick supplies the
        // piece cut by the left edge.
        int off = row % 2 ? 8 : 0;
        for (int b = -1; b < 3; ++b) {
            int bx = x + b * 16 + off, by = y + row * 8;
            // Bricks are clipped to the cell so that they never paint a neighbour. In an odd row
            // the left piece is 7 wide (0 to 6) and the right piece 8 wide (24 to 31); side by
            // side in two cells they make one whole brick of 15.
            int l = std::max(bx, x), r = std::min(bx + 15, x + C);
            // Bricks wholly outside the cell come out with no width or a negative one: in an even
            // row b = -1 gives r = x - 1, left of l = x.
            if (r <= l) continue;
            c.Fill(l, by, r - l, 7, face);
            c.Fill(l, by, r - l, 1, hi);
        }
    }
    c.Grain(x, y, C, C, 18, seed);
}

// Paints soil with turf on top. The bits of ends darken a side where the ground stops: 1 the left,
// 2 the right, 0 neither, for a cell with ground on both sides.
void GrassTop(CCanvas& c, int x, int y, int seed, int ends) {
    c.Fill(x, y, C, C, Dirt);
    c.Grain(x, y, C, C, 25, seed);
    for (int i = 0; i < 6; ++i) {
        // Offsets run from 2 to 29 across and 14 to 27 down. A fleck 3 wide thus ends at column 31
        // at the latest, and it starts below the deepest turf, which would otherwise cover it.
        int px = x + static_cast<int>(Hash(i, 1, seed) % 28) + 2;
        int py = y + 14 + static_cast<int>(Hash(i, 2, seed) % 14);
        c.Fill(px, py, 3, 2, DirtLo);
        c.Fill(px, py, 2, 1, DirtHi);
    }
    for (int i = 0; i < C; ++i) {
        // Each column of turf gets its own depth from 8 to 11 pixels, with a dark pixel under it
        // and sometimes a second one, so the lower edge looks ragged.
        int depth = 8 + static_cast<int>(Hash(x + i, 3, seed) % 4);
        c.Fill(x + i, y, 1, depth, Grass);
        c.Set(x + i, y + depth, GrassLo);
        if (Hash(i, 4, seed) % 3 == 0) c.Set(x + i, y + depth + 1, GrassLo);
    }
    c.Fill(x, y, C, 2, GrassHi);
    // The light blades sit just under the bright strip, on a step of 3 with a shift of 0 or 1; the
    // last one, at 30, still ends inside the cell.
    for (int i = 0; i < C; i += 3)
        c.Set(x + i + static_cast<int>(Hash(i, 5, seed) % 2), y + 2, GrassHi);
    if (ends & 1) c.Fill(x, y, 2, 10, GrassLo);
    if (ends & 2) c.Fill(x + C - 2, y, 2, 10, GrassLo);
}

// With stones set, four round stones replace the seven small flecks. The lighter disc sits one
// pixel up and left of the dark one, which leaves a shadow at the lower right.
void DirtFill(CCanvas& c, int x, int y, int seed, bool stones) {
    c.Fill(x, y, C, C, Dirt);
    c.Grain(x, y, C, C, 25, seed);
    for (int i = 0; i < (stones ? 4 : 7); ++i) {
        int px = x + static_cast<int>(Hash(i, 6, seed) % 26) + 2;
        int py = y + static_cast<int>(Hash(i, 7, seed) % 26) + 2;
        if (stones) {
            c.Disc(px, py, 3, StoneLo);
            c.Disc(px - 1, py - 1, 2, Stone);
        } else {
            c.Fill(px, py, 3, 2, DirtLo);
            c.Set(px, py, DirtHi);
        }
    }
}

void Plank(CCanvas& c, int x, int y) {
    c.Fill(x, y, C, 8, Wood);
    c.Fill(x, y, C, 1, WoodHi);
    c.Fill(x, y + 7, C, 1, WoodLo);
    // This dark column splits the plank into two boards.
    c.Fill(x + 15, y, 1, 8, WoodLo);
    c.Fill(x + 4, y + 8, 3, 10, WoodLo);  // the struts below show it hangs from something
    c.Fill(x + 25, y + 8, 3, 10, WoodLo);
    c.Set(x + 3, y + 3, IronHi);
    c.Set(x + 28, y + 3, IronHi);
    // The grain covers just the 8 rows of the plank, so the struts keep a flat colour.
    c.Grain(x, y, C, 8, 15, 11);
}

void HalfSlab(CCanvas& c, int x, int y) {
    // The slab fills rows 16 to 31 and the upper half of the cell is left unpainted, so the
    // picture shows a step half a chip high.
    c.Fill(x, y + 16, C, 16, Stone);
    c.Fill(x, y + 16, C, 2, StoneHi);
    c.Fill(x, y + 30, C, 2, StoneLo);
    c.Fill(x + 15, y + 18, 2, 12, StoneLo);
    c.Grain(x, y + 16, C, 16, 15, 12);
}

void Fence(CCanvas& c, int x, int y) {
    // Gives three bars, at 9, 14 and 19. The rails are painted after them and so pass in front.
    for (int bx = 9; bx < 24; bx += 5) {
        c.Fill(x + bx, y, 3, C, Iron);
        c.Fill(x + bx, y, 1, C, IronHi);
    }
    c.Fill(x + 8, y + 4, 16, 3, IronLo);
    c.Fill(x + 8, y + 24, 16, 3, IronLo);
}

void Grate(CCanvas& c, int x, int y) {
    c.Fill(x, y, C, 12, IronLo);
    // Bars 2 wide on a step of 4 leave equal dark gaps, where the first fill shows through.
    for (int i = 1; i < C; i += 4) c.Fill(x + i, y + 1, 2, 10, Iron);
    c.Fill(x, y, C, 1, IronHi);
    c.Fill(x, y + 11, C, 1, Ink);
    for (int i = 2; i < C; i += 6)
        c.Fill(x + i, y + 12, 1, 3 + static_cast<int>(Hash(i, 1, 3) % 4), IronLo);
}

void Crate(CCanvas& c, int x, int y) {
    c.Fill(x, y, C, C, Wood);
    c.Frame(x, y, C, C, WoodLo);
    c.Frame(x + 1, y + 1, C - 2, C - 2, WoodHi);
    c.Line(x + 3, y + 3, x + 28, y + 28, WoodLo);
    c.Line(x + 28, y + 3, x + 3, y + 28, WoodLo);
    c.Grain(x, y, C, C, 12, 14);
}

// The top flag picks the walkable surface, with a bright edge and gold dashes, over the plain
// block used below it.
void MetalFloor(CCanvas& c, int x, int y, bool top) {
    c.Fill(x, y, C, C, Metal);
    c.Frame(x, y, C, C, MetalLo);
    if (top) {
        c.Fill(x, y, C, 3, MetalHi);
        for (int i = 2; i < C; i += 8) c.Fill(x + i, y + 4, 4, 2, Gold);
    }
    for (int i : {4, 27}) {
        // On the surface piece the upper rivets move down from row 4 to row 12, since the dashes
        // take rows 4 and 5.
        c.Disc(x + i, y + (top ? 12 : 4), 1, MetalHi);
        c.Disc(x + i, y + 27, 1, MetalHi);
    }
    c.Grain(x, y, C, C, 10, top ? 15 : 16);
}

// Each call fills one cell, given as column times C and row times C. Map data finds a picture by
// its cell alone, so moving one here changes what existing maps show.
void MakeMain(CCanvas& c) {
    GrassTop(c, 2 * C, 0, 1, 0);
    DirtFill(c, 3 * C, 0, 2, false);
    Bricks(c, 4 * C, 0, Stone, StoneLo, StoneHi, 3);
    Plank(c, 5 * C, 0);
    HalfSlab(c, 6 * C, 0);
    Fence(c, 7 * C, 0);
    Grate(c, 8 * C, 0);
    Bricks(c, 9 * C, 0, Purple, PurpleLo, PurpleHi, 4);
    // The same purple brick as the cell before, with another seed; the moss painted next must
    // follow it, or the bricks would cover it.
    Bricks(c, 10 * C, 0, Purple, PurpleLo, PurpleHi, 5);
    c.Fill(10 * C, 0, C, 4, Grass);  // moss on the tower's ledges
    for (int i = 0; i < C; i += 2)
        c.Fill(10 * C + i, 4, 1, 1 + static_cast<int>(Hash(i, 9, 9) % 4), GrassLo);
    MetalFloor(c, 11 * C, 0, true);
    MetalFloor(c, 12 * C, 0, false);
    Bricks(c, 13 * C, 0, Rgb(0x5A5E73), Rgb(0x34364A), Rgb(0x7C819A), 6);  // the locked room
    DirtFill(c, 14 * C, 0, 7, true);
    // These two are the ends of a ledge: bit 1 closes the left side here and bit 2 the right side
    // in the next cell.
    GrassTop(c, 2 * C, C, 8, 1);
    GrassTop(c, 3 * C, C, 9, 2);
    Crate(c, 4 * C, C);
}

// ---- the layer under the objects: sky and walls ----

void MakeUnder(CCanvas& c) {
    // Row 1: the sky from the top of a screen (column 0) to the horizon (column 14).
    for (int i = 0; i < 15; ++i) {
        // The weight runs from 0 to 256 over fifteen cells. Each cell ends on the value the next
        // begins with: cell 4 goes from 68 to 85 and cell 5 starts at 85, so no seam shows when
        // they are stacked on the map.
        SRgba top = Mix(Rgb(0x3A7BD5), Rgb(0xBEE6FF), i * 256 / 15);
        SRgba bottom = Mix(Rgb(0x3A7BD5), Rgb(0xBEE6FF), (i + 1) * 256 / 15);
        c.Gradient(i * C, C, C, C, top, bottom);
    }
    // Row 2: hills, and the clouds that float over the sky.
    auto hill = [&](int x, int y, SRgba face, SRgba lo, bool top, int seed) {
        // the top of a hill stands against the sky of the tenth chip row of a screen
        if (top)
            c.Gradient(x, y, C, C, Mix(Rgb(0x3A7BD5), Rgb(0xBEE6FF), 10 * 256 / 15),
                       Mix(Rgb(0x3A7BD5), Rgb(0xBEE6FF), 11 * 256 / 15));
        // Under a crest the body starts at row 12, and the uneven edge above is added column by
        // column; without one it fills the whole cell.
        c.Fill(x, y + (top ? 12 : 0), C, top ? 20 : C, face);
        if (top) {
            for (int i = 0; i < C; ++i) {
                // The value repeats every four columns and 32 is a multiple of four, so the edge
                // carries on unbroken into a neighbour with the same seed. Whatever h is, the
                // strip ends at row 11 and meets the body: for h = 3 it starts at row 9 and is 3
                // tall.
                int h = (i * 7 + seed) % 4;
                c.Fill(x + i, y + 10 - h / 2, 1, 2 + h / 2, face);
                c.Set(x + i, y + 10 - h / 2, Rgb(0x9ADBB8));
            }
        }
        for (int i = 0; i < 10; ++i)
            c.Set(x + static_cast<int>(Hash(i, 1, seed) % 32),
                  y + 14 + static_cast<int>(Hash(i, 2, seed) % 18), lo);
    };
    hill(2 * C, 2 * C, Rgb(0x7CC7A0), Rgb(0x5FA985), true, 1);
    hill(3 * C, 2 * C, Rgb(0x7CC7A0), Rgb(0x5FA985), false, 2);
    // Cells (6, 2) and (7, 2): the shoulders of a hill, rising from the left and falling to
    // the right, against the same sky as its top.
    for (int side = 0; side < 2; ++side) {
        int x = (6 + side) * C, y = 2 * C;
        c.Gradient(x, y, C, C, Mix(Rgb(0x3A7BD5), Rgb(0xBEE6FF), 10 * 256 / 15),
                   Mix(Rgb(0x3A7BD5), Rgb(0xBEE6FF), 11 * 256 / 15));
        for (int i = 0; i < C; ++i) {
            // u counts from the low end of the slope, so the second cell is the mirror image of
            // the first.
            int u = side == 0 ? i : C - 1 - i;
            int top = 32 - (u * u) / 40 - u / 3;  // a curve from the ground up to the top's height
            // The curve would rise past the hilltop, so it is held at row 10, where it meets the
            // neighbouring crest. For u = 16 it gives 32 - 6 - 5 = 21; for u = 25 it gives 32 - 15
            // - 8 = 9, which becomes 10.
            if (top < 10) top = 10;
            c.Fill(x + i, y + top, 1, C - top, Rgb(0x7CC7A0));
            c.Set(x + i, y + top, Rgb(0x9ADBB8));
        }
    }
    for (int part = 0; part < 2; ++part) {
        int x = (4 + part) * C, y = 2 * C;
        // These are the same two colours as sky cell 4, so the cloud fits without a visible box
        // only in that row of the sky.
        c.Gradient(x, y, C, C, Mix(Rgb(0x3A7BD5), Rgb(0xBEE6FF), 4 * 256 / 15),
                   Mix(Rgb(0x3A7BD5), Rgb(0xBEE6FF), 5 * 256 / 15));
        // One cloud 64 pixels wide is drawn twice, the second time shifted left by a cell, so that
        // both halves come from the same discs. What the first pass spills into the right cell is
        // wiped by the second pass's gradient.
        int base = part == 0 ? 0 : -32;
        c.Disc(x + base + 22, y + 18, 9, White);
        c.Disc(x + base + 34, y + 13, 12, White);
        c.Disc(x + base + 46, y + 18, 9, White);
        // The flat underside is one bar over both cells: columns 14 to 31 in the left one and 0 to
        // 21 in the right one.
        c.Fill(x + (part ? 0 : 14), y + 20, part ? 22 : 18, 7, White);
        c.Fill(x, y + 26, C, 1, Rgb(0xD8EEFF));
    }
    // Row 3: the tower's inner wall, a window with stars, a hanging banner.
    auto wall = [&](int x, int y, int seed) {
        // The brick pattern of Bricks again, in darker colours and with no lit top edge, so the
        // wall stays behind what stands before it.
        c.Fill(x, y, C, C, Rgb(0x2E2545));
        for (int row = 0; row < 4; ++row)
            for (int b = -1; b < 3; ++b) {
                int bx = x + b * 16 + (row % 2 ? 8 : 0);
                int l = std::max(bx, x), r = std::min(bx + 15, x + C);
                if (r > l) c.Fill(l, y + row * 8, r - l, 7, Rgb(0x3B3059));
            }
        c.Grain(x, y, C, C, 12, seed);
    };
    wall(2 * C, 3 * C, 1);
    wall(3 * C, 3 * C, 2);
    c.Fill(3 * C + 8, 3 * C + 4, 16, 24, Rgb(0x141030));
    // The disc gives the window its rounded top; the stars that follow keep to columns 10 to 21
    // and rows 6 to 25, inside the opening.
    c.Disc(3 * C + 16, 3 * C + 10, 8, Rgb(0x141030));
    for (int i = 0; i < 5; ++i)
        c.Set(3 * C + 10 + static_cast<int>(Hash(i, 3, 4) % 12),
              3 * C + 6 + static_cast<int>(Hash(i, 4, 4) % 20), GoldHi);
    wall(4 * C, 3 * C, 3);
    // The dark cloth shows as a border of one pixel at the sides and two at the bottom. There is
    // none at the top, where the banner meets the edge of the cell.
    c.Fill(4 * C + 9, 3 * C, 14, 24, RedLo);
    c.Fill(4 * C + 10, 3 * C, 12, 22, Red);
    c.Fill(4 * C + 14, 3 * C + 6, 4, 8, Gold);
    // Cells (5, 3) and (5, 4): a doorway, the upper and the lower half, where a gate leads away.
    c.Fill(5 * C, 3 * C, C, 2 * C, Rgb(0x2A2A3A));
    c.Disc(5 * C + 16, 3 * C + 16, 14, Rgb(0x12101C));
    // The opening is 48 tall from row 16, so it runs through the lower cell to its last row. Cell
    // (5, 4) is therefore taken, and the arena pieces below stop at column 4.
    c.Fill(5 * C + 2, 3 * C + 16, 28, 48, Rgb(0x12101C));
    c.Ring(5 * C + 16, 3 * C + 16, 14, StoneHi);
    c.Fill(5 * C + 2, 3 * C + 16, 1, 48, StoneHi);
    c.Fill(5 * C + 29, 3 * C + 16, 1, 48, StoneHi);
    for (int i = 0; i < 6; ++i)
        c.Set(5 * C + 8 + static_cast<int>(Hash(i, 1, 77) % 16),
              3 * C + 10 + static_cast<int>(Hash(i, 2, 77) % 40), Rgb(0xB48CFF));
    // Row 4: the arena's wall and pillars.
    auto arena = [&](int x, int y, int seed) {
        c.Gradient(x, y, C, C, Rgb(0x3C1E2E), Rgb(0x22121C));
        c.Frame(x, y, C, C, Rgb(0x4E2A3C));
        c.Grain(x, y, C, C, 10, seed);
    };
    arena(2 * C, 4 * C, 5);
    arena(3 * C, 4 * C, 6);
    c.Fill(3 * C + 8, 4 * C, 16, C, Rgb(0x5A3346));
    c.Fill(3 * C + 8, 4 * C, 3, C, Rgb(0x7A4A60));
    arena(4 * C, 4 * C, 7);
    c.Disc(4 * C + 16, 4 * C + 12, 6, Rgb(0x7A3A2A));
    c.Disc(4 * C + 16, 4 * C + 12, 3, Orange);
}

// ---- the layer over the objects: grass, flowers, vines, chains ----

void MakeOver(CCanvas& c) {
    for (int i = 0; i < C; i += 2) {
        // Blades grow up from the bottom edge, 5 to 11 pixels tall, each with a light tip.
        int h = 5 + static_cast<int>(Hash(i, 1, 21) % 7);
        c.Fill(2 * C + i, C - h, 1, h, Grass);
        c.Set(2 * C + i, C - h, GrassHi);
    }
    for (int i = 0; i < C; i += 3) {
        int h = 4 + static_cast<int>(Hash(i, 1, 22) % 5);
        c.Fill(3 * C + i, C - h, 1, h, GrassLo);
    }
    for (int f = 0; f < 3; ++f) {
        // The flowers stand at 5, 15 and 25; the middle one is 3 pixels higher.
        int fx = 3 * C + 5 + f * 10, fy = C - 9 - (f % 2) * 3;
        c.Disc(fx, fy, 2, f == 1 ? Gold : RedHi);
        c.Set(fx, fy, White);
    }
    for (int j = 0; j < C; ++j) {
        // The vine sways one pixel every four rows. A full sway takes 8 rows, so the stem
        // continues evenly when cells are stacked.
        int wob = (j / 4) % 2;
        c.Set(4 * C + 14 + wob, j, GrassLo);
        c.Set(4 * C + 15 + wob, j, Grass);
        if (j % 7 == 3) c.Fill(4 * C + 16 + wob, j, 3, 2, GrassHi);
    }
    for (int j = 0; j < C; j += 6) {
        // Links are 7 tall on a step of 6, so each shares a row with the next and the chain has no
        // gaps.
        c.Frame(5 * C + 13, j, 6, 7, IronLo);
        c.Frame(5 * C + 14, j + 1, 4, 5, IronHi);
    }
    c.Disc(6 * C + 16, C - 10, 10, Rgb(0x3E9A46));
    c.Disc(6 * C + 9, C - 7, 7, Rgb(0x4FB342));
    c.Disc(6 * C + 23, C - 6, 7, Rgb(0x4FB342));
    c.Grain(6 * C, 0, C, C, 30, 23);
}

// ---- the front layer: foliage along the top and pillars in front of everything ----

void MakeFront(CCanvas& c) {
    for (int i = 0; i < C; ++i) {
        // Dividing by 3 gives three neighbouring columns the same length, which makes leaves
        // rather than single hairs.
        int h = 6 + static_cast<int>(Hash(i / 3, 1, 31) % 12);
        c.Fill(2 * C + i, 0, 1, h, Rgb(0x1F5C2E));
        c.Set(2 * C + i, h, Rgb(0x2E7D3A));
    }
    // The pillar: dark glass between solid edges, so that it still reads as a pillar in front
    // of everything while whatever passes behind it stays in sight.
    c.Fill(3 * C + 4, 0, 24, C, Rgb(0x1E1A2C, 96));
    c.Fill(3 * C + 4, 0, 1, C, Rgb(0x1E1A2C, 160));
    c.Fill(3 * C + 27, 0, 1, C, Rgb(0x1E1A2C, 160));
    c.Fill(3 * C + 7, 0, 3, C, Rgb(0x9378BD, 56));
    for (int i = 0; i < 3; ++i) {
        int y = 6 + i * 10;
        // The bands grow denser downwards, with alpha 40, 55 and 70, and the second strip of each
        // moves 6 pixels right.
        c.Fill(4 * C, y, C, 2, Rgb(0xFFFFFF, 40 + 15 * i));
        c.Fill(4 * C + 6 * i, y + 1, 18, 2, Rgb(0xFFFFFF, 30));
    }
}

// ---- sprites ----

void Player(CCanvas& c, int x, int y, int pose) {
    // pose: 0 stand, 1 and 2 run, 3 jump, 4 hurt, 5 swing
    int bob = pose == 1 ? -1 : 0;
    // The offsets move legs and boots together. In pose 2 they swap sign, so the legs cross where
    // pose 1 spreads them.
    int legL = 0, legR = 0;
    if (pose == 1) legL = -3, legR = 3;
    if (pose == 2) legL = 3, legR = -3;
    if (pose == 3) legL = -2, legR = 2;
    // legs and boots
    c.Fill(x + 12 + legL, y + 22, 4, 6, BlueLo);
    // The legs ignore bob and stay on the ground while the upper body rises in pose 1. The body
    // then covers rows 11 to 21 and the legs start at 22, so no gap opens.
    c.Fill(x + 17 + legR, y + 22, 4, 6, BlueLo);
    c.Fill(x + 11 + legL, y + 28 - (pose == 3 ? 2 : 0), 6, 4, DirtLo);
    c.Fill(x + 17 + legR, y + 28, 6, 4, DirtLo);
    // cape behind
    c.Fill(x + 8, y + 12 + bob, 5, 12 + (pose == 3 ? -3 : 0), RedLo);
    // body
    c.Fill(x + 11, y + 12 + bob, 11, 11, Blue);
    c.Fill(x + 11, y + 12 + bob, 11, 2, BlueHi);
    c.Fill(x + 11, y + 20 + bob, 11, 2, GoldLo);  // belt
    c.Set(x + 16, y + 20 + bob, GoldHi);
    // head with a helmet and a plume
    c.Fill(x + 12, y + 4 + bob, 10, 9, Skin);
    c.Fill(x + 11, y + 2 + bob, 12, 4, Metal);
    c.Fill(x + 11, y + 2 + bob, 12, 1, MetalHi);
    c.Fill(x + 10, y + 5 + bob, 3, 5, Metal);
    c.Fill(x + 13, y + bob, 6, 2, Red);
    c.Fill(x + 9, y + 1 + bob, 5, 2, Red);
    c.Fill(x + 19, y + 7 + bob, 2, 2, Ink);  // the eye looks right
    c.Set(x + 21, y + 10 + bob, SkinLo);
    // arm
    if (pose == 5) {
        // The arm is stretched forward for the swing, and the hand ends at column 30, which leaves
        // one column for the outline.
        c.Fill(x + 20, y + 13 + bob, 9, 3, Blue);
        c.Fill(x + 28, y + 12 + bob, 3, 4, Skin);
    } else if (pose == 4) {
        c.Fill(x + 21, y + 10, 3, 6, Blue);
        c.Fill(x + 21, y + 8, 3, 3, Skin);
    } else {
        c.Fill(x + 18, y + 14 + bob, 3, 7, BlueLo);
        c.Fill(x + 18, y + 20 + bob, 3, 3, Skin);
    }
    c.Outline(x, y, 32, 32, Ink);
    if (pose == 4)
        for (int j = 0; j < 32; ++j)
            for (int i = 0; i < 32; ++i) {
                // The red tint comes after the outline, so the outline takes it too. Fully
                // transparent pixels are skipped, or the whole square would turn red.
                SRgba p = c.Get(x + i, y + j);
                if (p.A) c.Set(x + i, y + j, Mix(p, RedHi, 110));
            }
}

void Slash(CCanvas& c, int x, int y) {
    for (int r = 10; r < 24; ++r) {
        // Opacity grows outwards from 40 at radius 10 to 222 at radius 23, which still fits in 8
        // bits. The three outer arcs are white; the inner ones are pale blue at half that
        // strength.
        int a = 40 + (r - 10) * 14;
        for (int t = -r; t <= r; ++t) {
            // Taking just the positive root gives the right half of each circle, so the blade
            // bulges to the right, the way the player faces. The farthest pixel is 8 + 23 = 31,
            // the last column.
            int px = x + 8 + static_cast<int>(std::lround(std::sqrt(std::max(0, r * r - t * t))));
            c.Blend(px, y + 16 + t,
                    r > 20 ? Rgb(0xFFFFFF, static_cast<std::uint8_t>(a))
                           : Rgb(0x9FE8FF, static_cast<std::uint8_t>(a / 2)));
        }
    }
}

void Walker(CCanvas& c, int x, int y, int frame) {
    // a round slime with a little helmet: frame 2 is squashed flat
    if (frame == 2) {
        // The flat shape keeps to the bottom 8 rows of the cell, so it lies on the same ground
        // line as the walking frames.
        c.Fill(x + 3, y + 24, 26, 8, Slime);
        c.Fill(x + 3, y + 24, 26, 2, Rgb(0x9BE37D));
        c.Fill(x + 8, y + 26, 4, 2, Ink);
        c.Fill(x + 20, y + 26, 4, 2, Ink);
        c.Outline(x, y, 32, 32, SlimeLo);
        return;
    }
    // In frame 1 the top and the face drop by 2 pixels while the feet stay at row 30.
    int squash = frame == 1 ? 2 : 0;
    for (int j = 8 + squash; j < 32; ++j) {
        int half = j < 20 ? 6 + (j - 8 - squash) : 13;
        c.Fill(x + 16 - half, y + j, half * 2, 1, Slime);
    }
    c.Disc(x + 11, y + 14 + squash, 4, Rgb(0x9BE37D));
    c.Fill(x + 10, y + 16 + squash, 4, 5, White);
    c.Fill(x + 18, y + 16 + squash, 4, 5, White);
    c.Fill(x + 11, y + 18 + squash, 2, 3, Ink);
    c.Fill(x + 19, y + 18 + squash, 2, 3, Ink);
    c.Fill(x + 12, y + 25, 8, 2, SlimeLo);
    // The feet stand at 5 and 21 in frame 0 and at 7 and 19 in frame 1; swapping the frames makes
    // the slime shuffle.
    c.Fill(x + 5 + frame * 2, y + 30, 6, 2, SlimeLo);
    c.Fill(x + 21 - frame * 2, y + 30, 6, 2, SlimeLo);
    c.Outline(x, y, 32, 32, SlimeLo);
}

void Turret(CCanvas& c, int x, int y) {
    c.Fill(x + 4, y + 20, 24, 12, IronLo);
    c.Fill(x + 4, y + 20, 24, 2, IronHi);
    // The dome is painted over the base and hides part of its upper edge.
    c.Disc(x + 16, y + 18, 10, Iron);
    c.Disc(x + 14, y + 15, 4, IronHi);
    c.Disc(x + 16, y + 18, 4, Red);
    c.Disc(x + 16, y + 18, 2, RedHi);
    c.Outline(x, y, 32, 32, Ink);
}

void Ball(CCanvas& c, int cx, int cy, int r, SRgba lo, SRgba mid, SRgba hi) {
    c.Disc(cx, cy, r, lo);
    // The lighter discs shift up and left for a light from that side. Shift and radius together
    // never exceed r, so the middle disc stays inside the dark one: for r = 14 they are 3 and 10.
    c.Disc(cx - r / 4, cy - r / 4, r * 3 / 4, mid);
    // Below a radius of 3 the division would give 0, so the highlight is kept at 1 or more.
    c.Disc(cx - r / 3, cy - r / 3, std::max(1, r / 3), hi);
}

void Coin(CCanvas& c, int x, int y, int frame) {
    // The half width goes 6, 4, 1, 4: full face, turning, edge on, turning back. Played in a loop,
    // this looks like a spin.
    int w = frame == 0 ? 6 : frame == 1 ? 4 : frame == 2 ? 1 : 4;
    for (int j = -6; j <= 6; ++j) {
        // A circle of radius 6 squeezed sideways by w / 6. At j = 3 the root is cut to 5, giving a
        // half width of 5 for w = 6 and 3 for w = 4.
        int half = w * static_cast<int>(std::sqrt(36 - j * j)) / 6;
        c.Fill(x + 8 - half, y + 8 + j, half * 2 + 1, 1, Gold);
    }
    // For the edge-on frame w - 2 is negative, so it is held at 0 and the line stays on the coin's
    // centre.
    c.Fill(x + 8 - std::max(0, w - 2), y + 3, 1, 10, GoldLo);
    if (w > 2) c.Fill(x + 7, y + 4, 2, 8, GoldHi);
    c.Outline(x, y, 16, 16, GoldLo);
}

void Platform(CCanvas& c, int x, int y) {
    c.Fill(x, y, 64, 16, Wood);
    c.Fill(x, y, 64, 3, WoodHi);
    c.Fill(x, y + 13, 64, 3, WoodLo);
    // The joints fall every 16 pixels, and the iron plates at 2 and 58 lie equally far from the
    // two ends.
    for (int i = 0; i < 64; i += 16) c.Fill(x + i, y + 3, 1, 10, WoodLo);
    c.Fill(x + 2, y + 5, 4, 4, Iron);
    c.Fill(x + 58, y + 5, 4, 4, Iron);
    c.Grain(x, y, 64, 16, 12, 41);
    c.Outline(x, y, 64, 16, Ink);
}

void Spikes(CCanvas& c, int x, int y) {
    c.Fill(x, y + 12, 32, 4, IronLo);
    for (int s = 0; s < 4; ++s)
        for (int j = 0; j < 12; ++j) {
            // Each spike widens by 2 pixels every 3 rows, up to 6 pixels in rows 9 to 11, which
            // leaves 2 pixels between neighbours above the iron strip.
            int half = j / 3;
            c.Fill(x + s * 8 + 4 - half, y + j, half * 2, 1, j < 3 ? MetalHi : Metal);
        }
    c.Outline(x, y, 32, 16, Ink);
}

void Flag(CCanvas& c, int x, int y) {
    c.Fill(x + 4, y + 4, 3, 58, MetalHi);
    c.Fill(x + 5, y + 4, 1, 58, Metal);
    c.Disc(x + 5, y + 4, 3, Gold);
    for (int j = 0; j < 18; ++j) {
        // The cloth narrows from 22 pixels at the top to 15 at the bottom, and the term that
        // switches every three rows gives its free edge a wave.
        int w = 22 - j / 2 + ((j / 3) % 2);
        c.Fill(x + 7, y + 8 + j, w, 1, j < 3 ? RedHi : Red);
    }
    c.Disc(x + 16, y + 16, 3, Gold);
    c.Fill(x, y + 60, 12, 4, StoneLo);
    c.Outline(x, y, 32, 64, Ink);
}

void Pendulum(CCanvas& c, int x, int y) {
    // the pivot sits at the top centre of the picture; the ball's centre 100 pixels below it
    c.Disc(x + 16, y + 3, 3, IronHi);
    // The last link ends at row 89, and the ball, drawn later, starts at row 86 and hides the end
    // of the chain.
    for (int j = 6; j < 88; j += 6) {
        c.Frame(x + 14, y + j, 5, 6, IronLo);
        c.Set(x + 15, y + j + 1, IronHi);
    }
    Ball(c, x + 16, y + 100, 14, IronLo, Iron, IronHi);
    for (int a = 0; a < 8; ++a) {
        // Eight points on a circle of radius 14, clockwise from the top. Scaling by 17 / 14 moves
        // them out to 17, just past the ball's edge: 14 becomes 17 and 10 becomes 12.
        static const int dx[] = {0, 10, 14, 10, 0, -10, -14, -10};
        static const int dy[] = {-14, -10, 0, 10, 14, 10, 0, -10};
        c.Disc(x + 16 + dx[a] * 17 / 14, y + 100 + dy[a] * 17 / 14, 2, MetalHi);
    }
    c.Outline(x, y, 32, 128, Ink);
}

void Boss(CCanvas& c, int x, int y, bool hurt) {
    // Being hurt changes colours and no shapes, so the two pictures can be swapped in place
    // without the boss seeming to move.
    SRgba body = hurt ? RedHi : Purple, lo = hurt ? Red : PurpleLo, hi = hurt ? White : PurpleHi;
    c.Disc(x + 48, y + 50, 40, lo);
    c.Disc(x + 44, y + 46, 34, body);
    c.Disc(x + 36, y + 34, 12, hi);
    // horns
    for (int j = 0; j < 16; ++j) {
        c.Fill(x + 14 + j / 3, y + 4 + j, 5 - j / 4, 1, GoldHi);
        c.Fill(x + 78 - j / 3, y + 4 + j, 5 - j / 4, 1, GoldHi);
    }
    // one great eye
    c.Disc(x + 48, y + 48, 15, White);
    // When hurt, the iris takes the pupil's colour and the eye turns dark.
    c.Disc(x + 50, y + 50, 8, hurt ? Ink : Red);
    c.Disc(x + 50, y + 50, 4, Ink);
    c.Disc(x + 46, y + 45, 2, White);
    // mouth with teeth
    c.Fill(x + 30, y + 72, 36, 6, Ink);
    for (int t = 0; t < 6; ++t) c.Fill(x + 32 + t * 6, y + 72, 3, 3, White);
    c.Outline(x, y, 96, 96, Ink);
}

void Crusher(CCanvas& c, int x, int y) {
    c.Fill(x, y, 64, 52, Iron);
    c.Frame(x, y, 64, 52, IronLo);
    c.Fill(x + 2, y + 2, 60, 3, IronHi);
    for (int i : {8, 56}) {
        c.Disc(x + i, y + 10, 3, IronLo);
        c.Disc(x + i, y + 42, 3, IronLo);
    }
    c.Fill(x + 20, y + 18, 24, 14, IronLo);  // an angry face
    c.Fill(x + 23, y + 21, 6, 4, RedHi);
    c.Fill(x + 35, y + 21, 6, 4, RedHi);
    c.Fill(x + 24, y + 28, 16, 2, Ink);
    for (int s = 0; s < 8; ++s)
        for (int j = 0; j < 12; ++j) {
            // The teeth point down. The first row is 8 wide, so the eight teeth join without gaps
            // under the plate, and they then narrow: half is 3 at j = 1, 2 at j = 4 and 1 at j =
            // 7.
            int half = (12 - j) / 3;
            c.Fill(x + s * 8 + 4 - half, y + 52 + j, half * 2, 1, j > 8 ? MetalHi : Metal);
        }
    c.Outline(x, y, 64, 64, Ink);
}

void MakeSprites(CCanvas& c) {
    // The pose number is also the column, so pose 5, the swing, lies at x = 160, right before the
    // slash at 192.
    for (int pose = 0; pose < 6; ++pose) Player(c, pose * 32, 0, pose);
    Slash(c, 192, 0);
    for (int f = 0; f < 3; ++f) Walker(c, f * 32, 32, f);
    Turret(c, 96, 32);
    Ball(c, 136, 40, 6, RedLo, Red, RedHi);            // enemy bullet
    Ball(c, 152, 40, 5, Rgb(0x2A8FA0), Cyan, CyanHi);  // shot
    c.Disc(176, 48, 14, Rgb(0x5FE3F0, 90));            // charged shot
    // Drawn over the larger translucent disc, of which a glow 4 pixels wide remains around the
    // ball.
    Ball(c, 176, 48, 10, Rgb(0x2A8FA0), Cyan, CyanHi);
    c.Disc(196, 36, 3, GoldHi);         // spark
    c.Disc(204, 36, 3, Rgb(0xFF9A5A));  // ember
    c.Disc(212, 36, 3, CyanHi);         // charge mote
    for (int f = 0; f < 4; ++f) Coin(c, 224 + f * 16, 32, f);
    Platform(c, 0, 64);
    Spikes(c, 64, 64);
    Flag(c, 96, 64);
    Pendulum(c, 128, 64);
    Ball(c, 172, 76, 11, Rgb(0x8E5A2A), Orange, GoldHi);  // orbiter
    c.Ring(172, 76, 11, Ink);
    // Both boss pictures are 96 wide and lie side by side, so the hurt one is found by adding 96
    // to x.
    Boss(c, 192, 64, false);
    Boss(c, 288, 64, true);
    Crusher(c, 0, 128);
    // a heart that gives a life back
    c.Disc(69, 85, 3, Red);
    c.Disc(75, 85, 3, Red);
    // Each row loses a pixel on both sides, from 12 wide down to 2, which forms the heart's point.
    for (int j = 0; j < 6; ++j) c.Fill(66 + j, 86 + j, 12 - 2 * j, 1, Red);
    c.Set(68, 84, RedHi);
}

// ---- the HUD: drawn over everything, loaded from a BMP whose magenta is keyed out ----

void Heart(CCanvas& c, int x, int y, SRgba face, SRgba hi) {
    c.Disc(x + 5, y + 5, 4, face);
    c.Disc(x + 11, y + 5, 4, face);
    for (int j = 0; j < 7; ++j) c.Fill(x + 1 + j, y + 7 + j, 14 - 2 * j, 1, face);
    c.Set(x + 4, y + 3, hi);
    c.Set(x + 3, y + 4, hi);
    c.Outline(x, y, 16, 16, Ink);
}

void MakeHud(CCanvas& c) {
    Heart(c, 0, 0, Red, RedHi);
    // The same heart in grey, with the same outline, so either can take the other's place on
    // screen.
    Heart(c, 16, 0, Rgb(0x4A4458), Rgb(0x6A6478));
    Coin(c, 32, 0, 0);
    c.Fill(48, 0, 16, 16, Ink);  // the charge gauge's empty cell
    // Both gauge cells have a rim of 2 pixels, so a full cell covers an empty one exactly.
    c.Fill(50, 2, 12, 12, Rgb(0x2A2540));
    c.Fill(64, 0, 16, 16, Cyan);  // and its full cell
    c.Fill(66, 2, 12, 12, CyanHi);
    // the panel behind the counters: rounded, dark, with a gold rim
    int px = 0, py = 16, pw = 200, ph = 40;
    for (int j = 0; j < ph; ++j)
        for (int i = 0; i < pw; ++i) {
            // cx and cy tell how far a pixel lies inside a corner zone, from 1 to 6, and are 0
            // elsewhere. For the 200 pixels across, i = 0 and i = 199 both give 6.
            int cx = i < 6 ? 6 - i : i >= pw - 6 ? i - (pw - 7) : 0;
            int cy = j < 6 ? 6 - j : j >= ph - 6 ? j - (ph - 7) : 0;
            // Pixels beyond a quarter circle of radius 6 are left unpainted, which rounds the
            // corners: at (0, 0) the sum is 72 and the pixel is skipped, at (6, 0) it is 36 and
            // stays.
            if (cx * cx + cy * cy > 36) continue;
            // A sum above 20 marks the rim in the corners. On a straight side that means a
            // distance of 5 or 6, the two outer rows, so the rim is equally thick all round.
            bool rim = cx * cx + cy * cy > 20 || (cx == 0 && (j < 2 || j >= ph - 2)) ||
                       (cy == 0 && (i < 2 || i >= pw - 2));
            c.Set(px + i, py + j, rim ? GoldLo : Rgb(0x1B1A2E));
        }
    // the boss's health bar frame
    c.Fill(0, 56, 200, 8, GoldLo);
    // Inset by one pixel on each side, which leaves the gold as a thin frame.
    c.Fill(1, 57, 198, 6, Ink);
    c.Fill(208, 0, 8, 8, Red);  // one cell of the boss's bar
}

}  // namespace

// Returns true only if every picture was written.
bool WriteImages(const std::string& dir) {
    bool ok = true;
    // Each sheet is as large as its cells need, rounded up to powers of two.
    CCanvas main(512, 64);
    MakeMain(main);
    // The result is joined with &= rather than &&, so one failed write does not stop the remaining
    // pictures from being made, and ok stays false from then on.
    ok &= main.WritePng(dir + "/chip_main.png");
    CCanvas under(512, 256);
    MakeUnder(under);
    ok &= under.WritePng(dir + "/chip_under.png");
    CCanvas over(256, 32);
    MakeOver(over);
    ok &= over.WritePng(dir + "/chip_over.png");
    CCanvas front(256, 32);
    MakeFront(front);
    ok &= front.WritePng(dir + "/chip_front.png");
    // The sprites reach x = 384 and y = 192, which rounds up to 512 by 256. A sprite placed beyond
    // that needs a larger canvas.
    CCanvas sprites(512, 256);
    MakeSprites(sprites);
    ok &= sprites.WritePng(dir + "/sprites.png");
    CCanvas hud(256, 64);
    MakeHud(hud);
    // The HUD goes out as a BMP and passes the magenta key along; no picture on it may use that
    // exact colour, or it would vanish when the key is removed.
    ok &= hud.WriteBmp(dir + "/hud.bmp", Rgb(0xFF00FF));
    return ok;
}

}  // namespace AssetGen
