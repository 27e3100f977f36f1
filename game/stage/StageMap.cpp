// The stage map's folder lookup and load, its drawing, its collision with shapes, its gates and
// entries, and the scroll-area search of the camera.
#include "game/stage/StageMap.h"

#include <algorithm>
#include <cmath>

#include "framework/Log.h"
#include "framework/Text.h"
#include "framework/Utility.h"
#include "framework/dx/graphics/Texture.h"
#include "game/Camera.h"
#include "game/stage/MapReader.h"
#include "platform/File.h"

namespace StageMap {
namespace {

namespace Texture = My::DX::Graphics::Texture;

// For chips of 32 pixels a 640 x 480 view spans 20 by 15 of them; one more each way covers the
// chips cut by the view's edges.
const My::SPoint2D<long> VisibleChips(21, 16);
constexpr float MapTolerance = 7.0f;
constexpr int BlendAlpha = 1;

// A float chip coordinate clamped into [low, high] before it is truncated toward zero.
int32_t ClampTruncate(float v, int32_t low, int32_t high) {
    if (!(v > static_cast<float>(low))) return low;  // NaN included
    // `high` itself can come back, which suits an exclusive end; a result used as a first index
    // has to be compared with an end before indexing.
    if (v >= static_cast<float>(high)) return high;
    return static_cast<int32_t>(v);
}

int HorizontalCode(const SChip& chip) {
    return chip.Scroll & 0xF;
}
int VerticalCode(const SChip& chip) {
    // The cast makes the upper four bits signed: Scroll 0x14 has horizontal code 4 and vertical
    // code 1, while 0x94 has vertical code -7, which matches none of the codes searched for.
    return static_cast<int8_t>(chip.Scroll) >> 4;
}
bool IsEdge(int code) {
    // Both codes mark a left or bottom edge; code 1 also turns on the follow flag of that side.
    return code == 1 || code == 2;
}

}  // namespace

std::wstring FindStagePath(int32_t stage) {
    return FindStageFile(stage, L"/map.dat");
}

std::wstring FindStageFile(int32_t stage, const std::wstring& file) {
    for (const std::wstring& name : My::FileEnumerate(L"./data/dat/?*")) {
        // The number stands between the last underscore and a dot after it: `field_12` and
        // `field_12.old` both give 12, and in `v1.5_3` the earlier dot is ignored, giving 3. The
        // first matching name in enumeration order is returned, without a test that the file
        // exists.
        const size_t underscore = name.rfind(L'_');
        if (underscore == std::wstring::npos) continue;
        const size_t dot = name.rfind(L'.');
        const size_t end = dot != std::wstring::npos && dot > underscore ? dot : name.size();
        long number = 0;
        try {
            number = My::StrToL(name.substr(underscore + 1, end - underscore - 1));
        } catch (const wchar_t*) {
            continue;
        }
        if (number == stage) return L"./data/dat/" + name + file;
    }
    return {};
}

bool CInterface::Load(int32_t stage) {
    Clear();
    std::wstring path;
    try {
        path = FindStagePath(stage);
        std::string bytes;
        if (path.empty() || !Platform::Files().ReadWhole(path, bytes)) throw Detail::TextCannotOpen;
        const std::wstring text = My::Utf8ToWide(bytes);
        Detail::ReadMap(text, *this, ChipRects(), [this](wchar_t letter, const std::wstring& name) {
            Texture::CTexture** field = nullptr;
            int priority = 0;
            switch (letter) {
                case L'm':
                    field = &LayerMain, priority = PriorityMain;
                    break;
                case L'u':
                    field = &LayerUnder, priority = PriorityUnder;
                    break;
                case L'o':
                    field = &LayerOver, priority = PriorityOver;
                    break;
                default:
                    field = &LayerFront, priority = PriorityFront;
                    break;
            }
            // The texture service applies the path rule to the name: a refused or missing
            // image is logged there and leaves a region that draws nothing.
            *field = nullptr;
            Texture::CInterface* textures = Texture::g_pInterface;
            // The layer stays null without a texture service: the load can still succeed, but Draw
            // shows nothing unless all four layers are set.
            if (textures == nullptr) return;
            // The parameters follow the layer lines, so this is the chip size of the map read
            // before (0 before any), or whatever a failed read left. Only the region's default
            // rectangle carries it: the map draws every chip with a rectangle of its own.
            const bool sized = ChipSize > 0.0f && ChipSize <= static_cast<float>(MaxChipSize);
            const int size = sized ? static_cast<int>(ChipSize) : 0;
            if (auto* regions = textures->CreateTexture(name, My::DX::STextureState())) {
                regions->Regist(name, priority, 0, 0, size, size);
            }
            *field = textures->Find(name);
        });
    } catch (const wchar_t* text) {
        My::Log::Line(L"");
        My::Log::Line(L"●ステージマップの読み込み");
        My::Log::Line(L"  \"" + path + L"\"");
        My::Log::Line(std::wstring(L"  info: ") + text);
        // The read may have stored gates, layers and chips before it raised; none of them may stay
        // in a map reported as not loaded.
        Clear();
        return false;
    }
    return true;
}

void CInterface::Draw() const {
    if (!LayerMain || !LayerUnder || !LayerOver || !LayerFront || !HasChips()) return;
    const My::SPoint2D<float> eased = Camera::EasedPos;
    const float fx = eased.X * InvChipSize, fy = eased.Y * InvChipSize;
    // Tested here because ClampTruncate would turn NaN into 0 and the chips would then be drawn at
    // a NaN position.
    if (std::isnan(fx) || std::isnan(fy)) return;
    // With chips of 32 pixels and the camera at x = 70, the first column is 2, drawn at 64 - 70 =
    // -6, and the last is 22, or the map's last column if that comes sooner.
    const int32_t firstColumn = ClampTruncate(fx, 0, Width);
    const int32_t firstRow = ClampTruncate(fy, 0, Height);
    const int32_t endColumn = std::min(firstColumn + VisibleChips.X, Width);
    const int32_t endRow = std::min(firstRow + VisibleChips.Y, Height);
    if (firstRow >= endRow || firstColumn >= endColumn) return;

    const My::SPoint2D<float> scale(1.0f, 1.0f);
    const My::DX::SColor color(1.0f, 1.0f, 1.0f, 1.0f);
    Texture::CTexture* const layers[4] = {LayerMain, LayerUnder, LayerOver, LayerFront};
    for (int32_t row = firstRow; row < endRow; ++row) {
        const SChip* chips = Chips[row].get();
        for (int32_t column = firstColumn; column < endColumn; ++column) {
            const SChip& chip = chips[column];
            const My::SPoint2D<float> position(static_cast<float>(column) * ChipSize - eased.X,
                                               static_cast<float>(row) * ChipSize - eased.Y);
            const SChip::Cell_t cells[4] = {chip.Main, chip.Under, chip.Over, chip.Front};
            for (int layer = 0; layer < 4; ++layer) {
                // The outer pointer is null when the chip names no cell for the layer or a refused
                // one; the inner one when the table entry holds no rectangle.
                if (cells[layer] == nullptr || *cells[layer] == nullptr) continue;
                layers[layer]->Draw(**cells[layer], position, layers[layer]->Priority, scale, color,
                                    BlendAlpha);
            }
        }
    }
}

SChipRange CInterface::CollideRange(const My::SShape& shape) const {
    SChipRange range;
    if (!HasChips()) return range;
    My::SRect<float> box;
    if (shape.Type == My::SShape::TypeCircle) {
        box = shape.Circle.ConvertRect();
    } else if (shape.Type == My::SShape::TypeRect) {
        box = shape.Rect;
    }
    // Left and top are kept at 0 or more; right and bottom get one added to make exclusive ends.
    // With chips of 32 pixels, a box from 40 to 70 gives 1.25 and 3.1875, so columns 1 and 2.
    const float left = std::max(box.Sx * InvChipSize, 0.0f);
    const float top = std::max(box.Sy * InvChipSize, 0.0f);
    const float right = std::min(box.Ex * InvChipSize + 1.0f, static_cast<float>(Width));
    const float bottom = std::min(box.Ey * InvChipSize + 1.0f, static_cast<float>(Height));
    // NaN anywhere fails these comparisons or is caught here: such a box lies nowhere.
    if (std::isnan(right) || std::isnan(bottom)) return range;
    if (!(left < static_cast<float>(Width) && top < static_cast<float>(Height))) return range;
    range.Left = static_cast<int32_t>(left);
    range.Top = static_cast<int32_t>(top);
    // A box that ends before the map still takes in its first row and column.
    range.Right = std::max(ClampTruncate(right, 0, Width), range.Left + 1);
    range.Bottom = std::max(ClampTruncate(bottom, 0, Height), range.Top + 1);
    return range;
}

My::SHitResult CInterface::Collide(const My::SShape& current, const My::SShape& previous) const {
    My::CHitCells cells;
    const SChipRange range = CollideRange(current);
    for (int32_t row = range.Top; row < range.Bottom; ++row) {
        const SChip* chips = Chips[row].get();
        for (int32_t column = range.Left; column < range.Right; ++column) {
            const SChip& chip = chips[column];
            // ColRect is in map coordinates already, ReadChip having added the chip's position.
            if (chip.ColEnabled) cells.AddMapBlocker(current.Rect, chip.ColRect, chip.ColSide);
        }
    }
    const My::SShape now(current.Rect.Sx, current.Rect.Sy, current.Rect.Ex, current.Rect.Ey);
    const My::SShape before(previous.Rect.Sx, previous.Rect.Sy, previous.Rect.Ex, previous.Rect.Ey);
    return cells.Resolve(now, before, true, MapTolerance);
}

SScrollArea CInterface::FindScrollArea(const My::SRect<float>& view,
                                       const My::SPoint2D<float>& point, bool wholeMap) const {
    SScrollArea area;
    if (!HasChips()) return area;
    const float fc = point.X * InvChipSize, fr = point.Y * InvChipSize;
    // Truncation toward zero keeps (-1, 0) in the first column or row.
    if (!(fc > -1.0f && fc < static_cast<float>(Width) && fr > -1.0f &&
          fr < static_cast<float>(Height))) {
        return area;
    }
    const int32_t c = static_cast<int32_t>(fc), r = static_cast<int32_t>(fr);

    int32_t left = 0, top = 0, right = Width, bottom = Height;
    if (!wholeMap) {
        // Ends are exclusive and truncated: with chips of 32 pixels a view from 100 to 740
        // searches columns 3 to 22, and column 23, only partly in view, is not searched.
        left = ClampTruncate(view.Sx * InvChipSize, 0, Width);
        top = ClampTruncate(view.Sy * InvChipSize, 0, Height);
        right = ClampTruncate(view.Ex * InvChipSize, 0, Width);
        bottom = ClampTruncate(view.Ey * InvChipSize, 0, Height);
    }
    const SChip* rowChips = Chips[r].get();
    // Horizontal codes are read along the point's row and vertical codes down the point's column,
    // so markers elsewhere have no effect.
    auto column = [&](int32_t x) { return HorizontalCode(rowChips[x]); };
    auto rowCode = [&](int32_t y) { return VerticalCode(Chips[y][c]); };

    // Scans start at the point's chip and visit only the chips of the search range.
    auto findLeft = [&] {
        // The point may lie outside the search range: the start is pulled back to the last column,
        // and a point left of the range gives no pass at all.
        for (int32_t x = std::min(c, right - 1); x >= left; --x) {
            if (IsEdge(column(x))) {
                area.Left = x;
                area.LeftFollow = column(x) == 1;
                return;
            }
        }
    };
    auto findRight = [&] {
        for (int32_t x = std::max(c, left); x < right; ++x) {
            if (column(x) == 4) {
                area.Right = x;
                area.RightFound = true;
                return;
            }
        }
    };
    switch (HorizontalCode(rowChips[c])) {
        case 3:
            // Code 3 under the point turns the search round: the left edge is looked for to the
            // right, and no right marker is searched.
            for (int32_t x = std::max(c, left); x < right; ++x) {
                if (IsEdge(column(x))) {
                    area.Left = x;
                    area.LeftFollow = column(x) == 1;
                    break;
                }
            }
            break;
        case 5:
            // Code 5 is the mirror case: the right marker is looked for to the left, and Left
            // takes the fallback at the end.
            for (int32_t x = std::min(c, right - 1); x >= left; --x) {
                if (column(x) == 4) {
                    area.Right = x;
                    area.RightFound = true;
                    break;
                }
            }
            break;
        default:
            findLeft();
            findRight();
            break;
    }

    switch (VerticalCode(Chips[r][c])) {
        case 3:
            for (int32_t y = std::min(r, bottom - 1); y >= top; --y) {
                if (IsEdge(rowCode(y))) {
                    // Bottom is the row after the marker, an exclusive end, while Left, Right and
                    // Top name the marker's own column or row.
                    area.Bottom = y + 1;
                    area.BottomFollow = rowCode(y) == 1;
                    break;
                }
            }
            break;
        case 5:
            for (int32_t y = std::max(r, top); y < bottom; ++y) {
                if (rowCode(y) == 4) {
                    area.Top = y;
                    area.TopFound = true;
                    break;
                }
            }
            break;
        default:
            // Downwards the nearest bottom marker ends the scan, and top markers passed on the way
            // set Top. With the point in row 5, code 4 in row 2 and code 1 in row 8, this scan
            // sets Bottom to 9 and the next sets Top to 2.
            for (int32_t y = std::max(r, top); y < bottom; ++y) {
                const int code = rowCode(y);
                if (code == 4) {
                    area.Top = y;
                    area.TopFound = true;
                } else if (IsEdge(code)) {
                    area.Bottom = y + 1;
                    if (code == 1) area.BottomFollow = true;
                    break;
                }
            }
            // Upwards a bottom marker replaces the one found below until a top marker is met.
            for (int32_t y = std::min(r, bottom - 1); y >= top; --y) {
                const int code = rowCode(y);
                if (IsEdge(code)) {
                    area.Bottom = y + 1;
                    if (code == 1) area.BottomFollow = true;
                } else if (code == 4) {
                    area.Top = y;
                    area.TopFound = true;
                    break;
                }
            }
            break;
    }

    // -1 means no edge was met: the map's own border is used, with follow on. Right and Top get no
    // such fallback; RightFound and TopFound say whether they hold a marker.
    if (area.Left == -1) {
        area.Left = 0;
        area.LeftFollow = true;
    }
    if (area.Bottom == -1) {
        area.Bottom = Height;
        area.BottomFollow = true;
    }
    return area;
}

bool GateTouches(const SGate& gate, const My::SRect<float>& rect) {
    // The comparisons are strict, so areas that only share an edge do not touch: a gate at X 100
    // with W 32 misses a rectangle starting at 132.
    return gate.Area.X < rect.Ex && gate.Area.X + gate.Area.W > rect.Sx && gate.Area.Y < rect.Ey &&
           gate.Area.Y + gate.Area.H > rect.Sy;
}

const SGate* FindEntry(int32_t id) {
    const auto& links = Map().Links;
    auto found = links.find(id);
    // An id that exists without the entry bit counts as not found. The pointer returned below goes
    // into the map's Links and dies with the next Clear, hence with the next Load.
    if (found == links.end() || !(found->second.Type & SGate::TypeEntry)) return nullptr;
    return &found->second;
}

}  // namespace StageMap
