// The map.dat format: a header number, the layer lines, the parameters, the links, then one
// record per chip, row by row. Tokens are single characters; numbers and words are read as a
// text stream extracts them, and a number that cannot be read fails the whole read.
#include "game/stage/MapReader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <string>

namespace StageMap {

// ---- the chip-rect table ----

void CChipRectTable::Reset() {
    // Cells point into Rects, so both are emptied together; dropping the rectangles alone would
    // leave used cells pointing at dead storage.
    Rects.clear();
    // The table never holds more than the 223 drawable cells, so the rectangles never move
    // and the cells can point at them from the start.
    Rects.reserve(Side * Side);
    Count = 0;
    for (Cell_t& cell : Cells) cell = nullptr;
}

const CChipRectTable::Cell_t* CChipRectTable::Use(int32_t x, int32_t y, int32_t size) {
    // The first two cells of the top row and everything outside the sheet give null, which a chip
    // stores as no picture for that layer.
    if ((y == 0 && x <= 1) || x < 0 || x >= Side || y < 0 || y >= Side) return nullptr;
    Cell_t& cell = Cells[y * Side + x];
    // A cell gets its rectangle on first use and shares it afterwards, so Count is the number of
    // distinct cells in use. With size 32, cell (3, 2) gets the values 96, 64, 32, 32.
    if (cell == nullptr) {
        Rects.emplace_back(x * size, y * size, size, size);
        ++Count;
        cell = &Rects.back();
    }
    return &cell;
}

// ---- the chip collision set ----

void CCollisionData::Add(int32_t id, uint8_t enabled, uint8_t side, const My::SRect<float>& rect) {
    SChipCollision record;
    record.Enabled = enabled;
    record.Side = side;
    record.Rect = rect;
    Records.try_emplace(id, record);
}

// The id must have been added before; an unknown one is ignored. The cell keeps the address of the
// record, not a copy. The row comes before the column here, while Key takes the column first.
void CCollisionData::Attach(int32_t id, int32_t row, int32_t column) {
    auto found = Records.find(id);
    if (found == Records.end()) return;
    Cells.try_emplace(Key(column, row), &found->second);
}

// A cell with nothing attached gives one shared default record instead of null, so ReadChip can
// copy from the answer without a test.
const SChipCollision& CCollisionData::Lookup(int32_t key) const {
    static const SChipCollision zero;
    auto found = Cells.find(key);
    return found == Cells.end() ? zero : *found->second;
}

namespace {
std::unique_ptr<CCollisionData> s_CollisionData;
}

CCollisionData* CollisionData() {
    return s_CollisionData.get();
}

void NewCollisionData() {
    s_CollisionData.reset();
    s_CollisionData = std::make_unique<CCollisionData>();
}

void DestroyCollisionData() {
    s_CollisionData.reset();
}

// ---- the map ----

CInterface& Map() {
    static CInterface map;
    return map;
}

CChipRectTable& ChipRects() {
    static CChipRectTable table;
    return table;
}

// Width, Height and ChipSize keep their values, and the layer callback in Load relies on that when
// it reads the previous map's ChipSize.
void CInterface::Clear() {
    Links.clear();
    LayerMain = LayerUnder = LayerOver = LayerFront = nullptr;
    Chips.clear();
    Chips.shrink_to_fit();
}

namespace Detail {
namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}
bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// A cursor over the text with the extractions of a text stream. Every failed extraction raises
// at once: the stream's failed state would make the next token read as nothing anyway.
class CScanner {
public:
    explicit CScanner(std::wstring_view text) : m_Text(text) {}

    // Tokens need no blanks around them: `w20h15;` gives w, the number 20, h, the number 15 and
    // the semicolon. Running out of text raises, which also ends the section readers' loops on a
    // truncated file.
    wchar_t Token() {
        SkipBlanks();
        if (m_Pos >= m_Text.size()) throw TextBadParameter;
        return m_Text[m_Pos++];
    }

    // A word runs to the next blank, so a semicolon written straight after a name becomes part of
    // the name.
    std::wstring Word() {
        SkipBlanks();
        const size_t start = m_Pos;
        while (m_Pos < m_Text.size() && !IsBlank(m_Text[m_Pos])) ++m_Pos;
        if (m_Pos == start) throw TextBadParameter;
        return std::wstring(m_Text.substr(start, m_Pos - start));
    }

    int32_t Integer() {
        std::string digits;
        Sign(digits);
        if (!Digits(digits)) throw TextBadParameter;
        int32_t value = 0;
        // std::from_chars takes a minus sign but no plus, so a plus is stepped over. `digits[0]`
        // exists because Digits has just added at least one character. A number outside int32_t,
        // such as 2147483648, raises.
        const char* first = digits.data() + (digits[0] == '+' ? 1 : 0);
        const auto [end, error] = std::from_chars(first, digits.data() + digits.size(), value);
        if (error != std::errc() || end != digits.data() + digits.size()) throw TextBadParameter;
        return value;
    }

    // Builds a normalised text for the conversion: `.5` becomes `0.5`, `5.` becomes `5.0` and
    // `-.5` becomes `-0.5`. A lone point has digits on neither side and raises.
    float Float() {
        std::string text;
        Sign(text);
        // The digits around the point may be missing on either side; the conversion wants both.
        const bool integer = Digits(text);
        bool mantissa = integer;
        if (!integer) text += '0';
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == L'.') {
            text += '.';
            ++m_Pos;
            const bool fraction = Digits(text);
            if (!fraction) text += '0';
            mantissa = fraction || mantissa;
        }
        if (!mantissa) throw TextBadParameter;
        if (m_Pos < m_Text.size() && (m_Text[m_Pos] == L'e' || m_Text[m_Pos] == L'E')) {
            text += 'e';
            ++m_Pos;
            Sign(text);
            if (!Digits(text)) throw TextBadParameter;
        }
        const char* first = text.data();
        if (*first == '+') ++first;
        // Read wide, so that a value too small for a float becomes 0 as a stream makes it,
        // while one too large fails as it does there.
        double wide = 0.0;
        const auto [end, error] = std::from_chars(first, text.data() + text.size(), wide);
        // 1e-50 fits a double and turns into 0 in the cast below; 1e39 fits a double too but
        // exceeds the float limit and raises.
        if (error != std::errc() || end != text.data() + text.size() ||
            !(std::fabs(wide) <= static_cast<double>(std::numeric_limits<float>::max()))) {
            throw TextBadParameter;
        }
        const float value = static_cast<float>(wide);
        return value;
    }

private:
    void SkipBlanks() {
        while (m_Pos < m_Text.size() && IsBlank(m_Text[m_Pos])) ++m_Pos;
    }
    // Takes the leading blanks and at most one sign. Digits skips no blanks, so `--1` and `- 1`
    // both raise.
    void Sign(std::string& out) {
        SkipBlanks();
        if (m_Pos < m_Text.size() && (m_Text[m_Pos] == L'+' || m_Text[m_Pos] == L'-')) {
            out += static_cast<char>(m_Text[m_Pos++]);
        }
    }
    bool Digits(std::string& out) {
        const size_t start = m_Pos;
        while (m_Pos < m_Text.size() && IsDigit(m_Text[m_Pos]))
            out += static_cast<char>(m_Text[m_Pos++]);
        return m_Pos != start;
    }

    std::wstring_view m_Text;
    size_t m_Pos = 0;
};

// Each layer line reaches the loader as soon as it is read, so that its image is loaded even
// when a later section fails.
void ReadLayers(CScanner& in, const LayerFn& layer) {
    for (;;) {
        const wchar_t token = in.Token();
        switch (token) {
            case L';':
                return;
            case L'm':
            case L'u':
            case L'o':
            case L'O': {
                const std::wstring name = in.Word();
                if (layer) layer(token, name);
                break;
            }
            case L'U':
                // The name is read and dropped; left in the text, its letters would be taken as
                // tokens.
                in.Word();
                break;
            default:
                throw TextBadParameter;
        }
    }
}

void ReadParameters(CScanner& in, CInterface& map) {
    for (;;) {
        switch (in.Token()) {
            case L';':
                return;
            case L'h':
                map.Height = 0;
                map.Height = in.Integer();
                break;
            case L't':
                // Zeroed first, so that a number that raises leaves 0 here and not the size of the
                // map before; the next load's layer lines then count as unsized.
                map.ChipSize = 0.0f;
                map.ChipSize = static_cast<float>(in.Integer());
                break;
            case L'w':
                map.Width = 0;
                map.Width = in.Integer();
                break;
            default:
                throw TextBadParameter;
        }
    }
}

// One link record; false when it ends the link section.
bool ReadLink(CScanner& in, SGate& gate) {
    for (;;) {
        switch (in.Token()) {
            case L'*':
            case L';':
                // Either mark ends a record. One that has no non-negative Id by then ends the
                // whole section and is not stored.
                return gate.Id >= 0;
            case L'l':
                gate.Id = in.Integer();
                break;
            case L't':
                gate.Type = in.Integer();
                break;
            case L'i':
                gate.DestMap = in.Integer();
                gate.DestLink = in.Integer();
                gate.Area.X = in.Float();
                gate.Area.Y = in.Float();
                gate.Area.W = in.Float();
                gate.Area.H = in.Float();
                break;
            case L'o':
                gate.Point.X = in.Float();
                gate.Point.Y = in.Float();
                gate.Dir = in.Integer();
                break;
            default:
                throw TextBadParameter;
        }
    }
}

void ReadChip(CScanner& in, SChip& chip, int32_t row, int32_t column, float chipSize,
              CChipRectTable& rects, const CCollisionData& collision) {
    const int32_t size = static_cast<int32_t>(chipSize);
    bool blocking = false;
    for (;;) {
        const wchar_t token = in.Token();
        switch (token) {
            case L';':
                // For chip size 32, column 3 and row 2 give (96, 64). The collision rectangle is
                // relative to the chip until now; shifting it here, once per record, keeps a
                // repeated 'm' from shifting it twice.
                chip.Pos.Set(static_cast<float>(column) * chipSize,
                             static_cast<float>(row) * chipSize);
                if (blocking) {
                    chip.ColRect.Set(chip.ColRect.Sx + chip.Pos.X, chip.ColRect.Sy + chip.Pos.Y,
                                     chip.ColRect.Ex + chip.Pos.X, chip.ColRect.Ey + chip.Pos.Y);
                }
                return;
            case L'm':
            case L'u':
            case L'o':
            case L'O': {
                const int32_t x = in.Integer();
                const int32_t y = in.Integer();
                const CChipRectTable::Cell_t* cell = rects.Use(x, y, size);
                if (token == L'm') {
                    chip.Main = cell;
                    const SChipCollision& record = collision.Lookup(CCollisionData::Key(x, y));
                    // Copied by value, because ReadMap destroys the collision set once the last
                    // chip is read. The lookup is made even when the cell was refused above.
                    chip.ColEnabled = record.Enabled;
                    chip.ColSide = record.Side;
                    chip.ColRect = record.Rect;
                    blocking = true;
                } else if (token == L'u') {
                    chip.Under = cell;
                } else if (token == L'o') {
                    chip.Over = cell;
                } else {
                    chip.Front = cell;
                }
                break;
            }
            case L'c':
                chip.Scroll = static_cast<uint8_t>(in.Integer());
                break;
            default:
                throw TextBadParameter;
        }
    }
}

void AllocateChips(CInterface& map) {
    // Multiplied in 64 bits, since a product such as 65536 by 65536 does not fit in 32 and the
    // limit has to see the true count.
    const int64_t count = int64_t{map.Width} * int64_t{map.Height};
    if (count > CInterface::MaxChips) throw TextNoChipMemory;
    try {
        map.Chips.resize(static_cast<size_t>(map.Height));
        for (auto& row : map.Chips) row = std::make_unique<SChip[]>(static_cast<size_t>(map.Width));
    } catch (const std::bad_alloc&) {
        // Load catches only the wide texts, so the allocation failure is turned into one.
        throw TextNoChipMemory;
    }
}

}  // namespace

void ReadMap(std::wstring_view text, CInterface& map, CChipRectTable& rects, const LayerFn& layer) {
    CScanner in(text);
    // The header number has to be readable, but its value is not used.
    in.Integer();

    ReadLayers(in, layer);

    ReadParameters(in, map);
    if (!(map.ChipSize > 0.0f) || map.ChipSize > static_cast<float>(CInterface::MaxChipSize) ||
        map.Width < 1 || map.Height < 1) {
        throw TextBadFile;
    }
    map.InvChipSize = 1.0f / map.ChipSize;

    for (;;) {
        // A fresh gate for each record, so nothing carries over from the one before; the first
        // record of an Id is the one kept.
        SGate gate;
        if (!ReadLink(in, gate)) break;
        map.Links.try_emplace(gate.Id, gate);
    }

    AllocateChips(map);
    // Emptied before the chips are read, since they take pointers to its cells.
    rects.Reset();
    const CCollisionData* collision = CollisionData();
    // NewCollisionData has to be called again before the next map, since a successful read ends by
    // destroying the set.
    if (collision == nullptr) throw TextNoCollision;

    for (int32_t row = 0; row < map.Height; ++row) {
        SChip* chips = map.Chips[row].get();
        for (int32_t column = 0; column < map.Width; ++column) {
            ReadChip(in, chips[column], row, column, map.ChipSize, rects, *collision);
        }
    }
    DestroyCollisionData();
}

}  // namespace Detail
}  // namespace StageMap
