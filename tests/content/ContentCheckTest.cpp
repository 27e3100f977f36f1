// The game's data files agree with each other: stages are numbered without gaps, every gate
// leads to an entry of an existing stage, entries lie outside gates, maps hold one chip record
// per cell, every file that a map or a script names exists with its exact case, the make
// tables name registered templates, the generated pictures and sounds have the shape the
// loaders and the scripts expect, and the front layer never hides the knight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path SourceData = QV_SOURCE_DATA;
const fs::path BuildData = QV_BUILD_DATA;

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
    std::string t = ReadText(p);
    return {t.begin(), t.end()};
}

// True when the file exists under exactly this name: every part of the path is compared with
// the names the folder really holds, so a case that differs fails here as it does on a
// case-sensitive system.
bool ExistsWithCase(const fs::path& root, const fs::path& relative) {
    fs::path at = root;
    for (const fs::path& part : relative) {
        bool found = false;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(at, ec))
            if (entry.path().filename() == part) found = true;
        if (!found) return false;
        at /= part;
    }
    return true;
}

struct SLink {
    int Id = -1, Type = 0, DestMap = -1, DestLink = -1;
    float X = 0, Y = 0, W = 0, H = 0;  // gate area
    float Px = 0, Py = 0;              // entry point
    int Dir = 0;
};

struct SMap {
    std::vector<std::pair<std::string, std::string>> Layers;
    int W = 0, H = 0, T = 0;
    std::map<int, SLink> Links;
    int Chips = 0;
    std::map<std::string, std::pair<int, int>> LastCell;  // per layer: the largest x and y named
    // Per chip, row by row: whether it has a main-layer entry, and its front-layer cell.
    std::vector<bool> Main;
    std::vector<std::pair<int, int>> Front;  // (-1, -1) for none
    std::string Error;
};

// Reads map.dat the way the game reads it: tokens separated by white space, sections ended
// by ";".
SMap ReadMap(const fs::path& p) {
    SMap m;
    std::istringstream in(ReadText(p));
    std::string tok;
    int header = 0;
    if (!(in >> header)) {
        m.Error = "no header";
        return m;
    }
    while (in >> tok && tok != ";") {
        std::string image;
        in >> image;
        m.Layers.emplace_back(tok, image);
    }
    while (in >> tok && tok != ";") {
        int v = 0;
        in >> v;
        if (tok == "w")
            m.W = v;
        else if (tok == "h")
            m.H = v;
        else if (tok == "t")
            m.T = v;
        else
            m.Error = "parameter " + tok;
    }
    for (;;) {
        SLink l;
        bool any = false;
        while (in >> tok && tok != ";" && tok != "*") {
            any = true;
            if (tok == "l")
                in >> l.Id;
            else if (tok == "t")
                in >> l.Type;
            else if (tok == "i")
                in >> l.DestMap >> l.DestLink >> l.X >> l.Y >> l.W >> l.H;
            else if (tok == "o")
                in >> l.Px >> l.Py >> l.Dir;
            else
                m.Error = "link token " + tok;
        }
        if (!any || l.Id < 0) break;
        m.Links.emplace(l.Id, l);
    }
    while (in >> tok) {
        if (m.Main.size() == static_cast<std::size_t>(m.Chips)) {
            m.Main.push_back(false);
            m.Front.emplace_back(-1, -1);
        }
        if (tok == ";") {
            ++m.Chips;
            continue;
        }
        if (tok == "m" || tok == "u" || tok == "o" || tok == "O") {
            int x = 0, y = 0;
            if (!(in >> x >> y)) m.Error = "chip cell";
            auto& last = m.LastCell[tok];
            last = {std::max(last.first, x), std::max(last.second, y)};
            if (tok == "m") m.Main.back() = true;
            if (tok == "O") m.Front.back() = {x, y};
        } else if (tok == "c") {
            int c = 0;
            if (!(in >> c)) m.Error = "scroll code";
        } else {
            m.Error = "chip token " + tok;
            break;
        }
    }
    return m;
}

// The stage folders by number; the number is what follows the last "_".
std::map<int, fs::path> Stages() {
    std::map<int, fs::path> out;
    for (const auto& entry : fs::directory_iterator(SourceData / "dat")) {
        std::string name = entry.path().filename().string();
        auto bar = name.rfind('_');
        if (bar == std::string::npos) continue;
        out[std::stoi(name.substr(bar + 1))] = entry.path();
    }
    return out;
}

TEST(Content, StagesAreNumberedFromOneWithoutGaps) {
    std::map<int, fs::path> stages = Stages();
    ASSERT_GE(stages.size(), 3u);
    int expected = 1;
    for (const auto& [n, path] : stages) {
        EXPECT_EQ(n, expected++) << path;
        EXPECT_TRUE(fs::exists(path / "map.dat")) << path;
        EXPECT_TRUE(fs::exists(path / "maketable.dat")) << path;
    }
    // Every folder under dat/ counts as a stage on the title menu, so nothing else may live there.
    int folders = 0;
    for (const auto& entry : fs::directory_iterator(SourceData / "dat")) {
        (void)entry;
        ++folders;
    }
    EXPECT_EQ(folders, static_cast<int>(stages.size()));
}

TEST(Content, MapsReadWholeWithOneChipRecordPerCell) {
    for (const auto& [n, path] : Stages()) {
        SMap m = ReadMap(path / "map.dat");
        SCOPED_TRACE(path.string());
        EXPECT_EQ(m.Error, "");
        EXPECT_EQ(m.T, 32);
        EXPECT_GT(m.W, 0);
        EXPECT_GT(m.H, 0);
        EXPECT_EQ(m.Chips, m.W * m.H);
        std::set<std::string> letters;
        for (const auto& [letter, image] : m.Layers) letters.insert(letter);
        EXPECT_EQ(letters, (std::set<std::string>{"m", "u", "o", "O"}))
            << "all four layers are drawn";
        ASSERT_TRUE(m.Links.count(0)) << "the title enters every stage at link 0";
        EXPECT_TRUE(m.Links[0].Type & 4);
    }
}

TEST(Content, EveryGateLeadsToAnEntryOfAnExistingStage) {
    std::map<int, SMap> maps;
    for (const auto& [n, path] : Stages()) maps[n] = ReadMap(path / "map.dat");
    std::set<int> reached;
    for (const auto& [n, m] : maps)
        for (const auto& [id, l] : m.Links) {
            if (!(l.Type & 3)) continue;
            SCOPED_TRACE("stage " + std::to_string(n) + " link " + std::to_string(id));
            ASSERT_TRUE(maps.count(l.DestMap));
            const SMap& dest = maps[l.DestMap];
            ASSERT_TRUE(dest.Links.count(l.DestLink));
            EXPECT_TRUE(dest.Links.at(l.DestLink).Type & 4);
            EXPECT_GT(l.W, 0);
            EXPECT_GT(l.H, 0);
            reached.insert(l.DestMap);
        }
    EXPECT_TRUE(reached.count(2) && reached.count(3)) << "stage 1 leads to both other stages";
}

TEST(Content, NoEntryLiesInsideAGate) {
    for (const auto& [n, path] : Stages()) {
        SMap m = ReadMap(path / "map.dat");
        for (const auto& [eid, e] : m.Links) {
            if (!(e.Type & 4)) continue;
            // The player's body around the entry point, as stageload.nut builds it.
            float sx = e.Px - 9, ex = e.Px + 9, sy = e.Py - 13, ey = e.Py + 16;
            for (const auto& [gid, g] : m.Links) {
                if (!(g.Type & 3)) continue;
                bool inside = g.X < ex && g.X + g.W > sx && g.Y < ey && g.Y + g.H > sy;
                EXPECT_FALSE(inside)
                    << "stage " << n << ": entry " << eid << " touches gate " << gid;
            }
            EXPECT_GE(e.Px, 0);
            EXPECT_LT(e.Px, m.W * m.T);
            EXPECT_LT(e.Py, m.H * m.T);
        }
    }
}

std::set<std::string> RegisteredTemplates() {
    std::string script = ReadText(SourceData / "squirrel" / "stageload.nut");
    std::set<std::string> names;
    std::regex reg(R"re(Template(Ex)?\("(\w+)")re");
    for (auto it = std::sregex_iterator(script.begin(), script.end(), reg);
         it != std::sregex_iterator(); ++it)
        names.insert((*it)[2]);
    return names;
}

TEST(Content, MakeTablesNameRegisteredTemplatesInWholeRecords) {
    std::set<std::string> templates = RegisteredTemplates();
    EXPECT_TRUE(templates.count("PlayerVesker"));
    for (const auto& [n, path] : Stages()) {
        std::istringstream in(ReadText(path / "maketable.dat"));
        std::vector<std::string> toks;
        for (std::string t; in >> t;) toks.push_back(t);
        SCOPED_TRACE(path.string());
        ASSERT_EQ(toks.size() % 15, 0u);
        bool hud = false;
        for (std::size_t i = 0; i < toks.size(); i += 15) {
            EXPECT_TRUE(templates.count(toks[i])) << toks[i];
            if (toks[i] == "Hud") hud = true;
            for (std::size_t k = 1; k < 15; ++k) {
                std::size_t used = 0;
                std::stod(toks[i + k], &used);
                EXPECT_EQ(used, toks[i + k].size()) << toks[i] << " field " << k;
            }
        }
        EXPECT_TRUE(hud);
    }
}

TEST(Content, EveryFileNamedByMapsAndScriptsExistsWithItsCase) {
    std::set<std::pair<std::string, std::string>> named;  // (folder, file)
    for (const auto& [n, path] : Stages())
        for (const auto& [letter, image] : ReadMap(path / "map.dat").Layers)
            named.insert({"image", image});
    std::regex file(R"re("(\.\/data\/font\/)?([\w\-]+\.(png|bmp|wav|ttf))")re");
    for (const char* script : {"stageload.nut", "init.nut"}) {
        std::string text = ReadText(SourceData / "squirrel" / script);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), file);
             it != std::sregex_iterator(); ++it) {
            std::string ext = (*it)[3];
            std::string folder = ext == "wav" ? "sound" : ext == "ttf" ? "font" : "image";
            named.insert({folder, (*it)[2]});
        }
    }
    EXPECT_GE(named.size(), 12u);
    for (const auto& [folder, name] : named)
        EXPECT_TRUE(ExistsWithCase(BuildData, fs::path(folder) / name)) << folder << "/" << name;
    EXPECT_TRUE(ExistsWithCase(BuildData, "squirrel/stageload.nut"));
    EXPECT_TRUE(ExistsWithCase(BuildData, "dat/stage_1/map.dat"));
}

std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
           (std::uint32_t{b[at + 3]} << 24);
}

struct SPicture {
    int W = 0, H = 0;
    std::vector<std::uint8_t> Rgba;
};

// The generator writes its PNG data in stored deflate blocks; this reads those back.
SPicture ReadStoredPng(const fs::path& p) {
    SPicture pic;
    std::vector<std::uint8_t> b = ReadBytes(p);
    std::vector<std::uint8_t> z;
    for (std::size_t at = 8; at + 8 <= b.size();) {
        std::uint32_t len = Be32(b, at);
        std::string type(b.begin() + at + 4, b.begin() + at + 8);
        if (type == "IHDR") {
            pic.W = static_cast<int>(Be32(b, at + 8));
            pic.H = static_cast<int>(Be32(b, at + 12));
        }
        if (type == "IDAT") z.insert(z.end(), b.begin() + at + 8, b.begin() + at + 8 + len);
        at += 12 + len;
    }
    std::vector<std::uint8_t> raw;
    for (std::size_t at = 2; at + 5 <= z.size();) {
        bool last = z[at] & 1;
        std::size_t n = z[at + 1] | (z[at + 2] << 8);
        raw.insert(raw.end(), z.begin() + at + 5, z.begin() + at + 5 + n);
        at += 5 + n;
        if (last) break;
    }
    for (int y = 0; y < pic.H; ++y) {
        std::size_t row = static_cast<std::size_t>(y) * (pic.W * 4 + 1) + 1;
        if (row + pic.W * 4 > raw.size()) break;
        pic.Rgba.insert(pic.Rgba.end(), raw.begin() + row, raw.begin() + row + pic.W * 4);
    }
    return pic;
}

bool PowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

bool CellEmpty(const SPicture& p, int cx, int cy) {
    for (int y = cy * 32; y < cy * 32 + 32; ++y)
        for (int x = cx * 32; x < cx * 32 + 32; ++x)
            if (p.Rgba[(static_cast<std::size_t>(y) * p.W + x) * 4 + 3] != 0) return false;
    return true;
}

TEST(Content, ChipSheetsLeaveTheTwoNoImageCellsEmpty) {
    for (const char* sheet :
         {"chip_main.png", "chip_under.png", "chip_over.png", "chip_front.png"}) {
        SPicture p = ReadStoredPng(BuildData / "image" / sheet);
        SCOPED_TRACE(sheet);
        ASSERT_EQ(p.Rgba.size(), static_cast<std::size_t>(p.W) * p.H * 4);
        EXPECT_TRUE(PowerOfTwo(p.W) && PowerOfTwo(p.H)) << "the loader would rescale it";
        EXPECT_TRUE(CellEmpty(p, 0, 0));
        EXPECT_TRUE(CellEmpty(p, 1, 0));
        bool drawn = false;
        for (int cy = 0; cy < p.H / 32; ++cy)
            for (int cx = cy == 0 ? 2 : 0; cx < p.W / 32; ++cx)
                drawn = drawn || !CellEmpty(p, cx, cy);
        EXPECT_TRUE(drawn);
    }
    SPicture sprites = ReadStoredPng(BuildData / "image" / "sprites.png");
    EXPECT_TRUE(PowerOfTwo(sprites.W) && PowerOfTwo(sprites.H));
}

TEST(Content, EveryCellAMapDrawsLiesOnItsSheet) {
    for (const auto& [n, path] : Stages()) {
        SMap m = ReadMap(path / "map.dat");
        for (const auto& [letter, image] : m.Layers) {
            SPicture p = ReadStoredPng(BuildData / "image" / image);
            auto last = m.LastCell[letter];
            EXPECT_LT(last.first, p.W / 32) << "stage " << n << " layer " << letter;
            EXPECT_LT(last.second, p.H / 32) << "stage " << n << " layer " << letter;
        }
    }
}

// The front layer is drawn over everything that plays: wherever the knight can be behind one
// of its pieces (his body clear of the main layer's chips), it may cover much of him for a
// moment, as the foliage under a ceiling covers his head, but at least a third of him shows.
TEST(Content, TheFrontLayerLeavesAThirdOfTheKnightInSight) {
    auto alpha = [](const SPicture& p, int x, int y) {
        return p.Rgba[(static_cast<std::size_t>(y) * p.W + x) * 4 + 3];
    };
    constexpr int Opaque = 128;  // a front pixel at least this opaque hides what is behind it
    // The knight standing, the first cell of the sprite sheet: his opaque pixels.
    const SPicture sprites = ReadStoredPng(BuildData / "image" / "sprites.png");
    std::vector<std::pair<int, int>> knight;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (alpha(sprites, x, y) >= Opaque) knight.emplace_back(x, y);
    ASSERT_FALSE(knight.empty());
    for (const auto& [n, path] : Stages()) {
        const SMap m = ReadMap(path / "map.dat");
        SCOPED_TRACE("stage " + std::to_string(n));
        ASSERT_EQ(m.Front.size(), static_cast<std::size_t>(m.W * m.H));
        std::string image;
        for (const auto& [letter, file] : m.Layers)
            if (letter == "O") image = file;
        const SPicture front = ReadStoredPng(BuildData / "image" / image);
        auto frontAlpha = [&](int x, int y) {
            const auto [cx, cy] = m.Front[static_cast<std::size_t>(y / m.T * m.W + x / m.T)];
            // no image, as the map draws it, or off the sheet (the test above reports that)
            if (cx < 0 || (cy == 0 && cx <= 1) || (cx + 1) * m.T > front.W ||
                (cy + 1) * m.T > front.H)
                return 0;
            return static_cast<int>(alpha(front, cx * m.T + x % m.T, cy * m.T + y % m.T));
        };
        // His body, as the map pushes it: 18 by 29 pixels, 7 in from his picture's left and 3
        // down from its top.
        auto bodyClear = [&](int left, int top) {
            for (int row = (top + 3) / m.T; row <= (top + 31) / m.T; ++row)
                for (int col = (left + 7) / m.T; col <= (left + 24) / m.T; ++col)
                    if (m.Main[static_cast<std::size_t>(row * m.W + col)]) return false;
            return true;
        };
        std::size_t worst = 0;
        int worstX = 0, worstY = 0;
        for (int row = 0; row < m.H; ++row)
            for (int col = 0; col < m.W; ++col) {
                if (m.Front[static_cast<std::size_t>(row * m.W + col)].first < 0) continue;
                for (int top = row * m.T - 31; top < (row + 1) * m.T; top += 2)
                    for (int left = col * m.T - 31; left < (col + 1) * m.T; left += 2) {
                        if (left < 0 || top < 0 || left + 32 > m.W * m.T ||
                            top + 32 > m.H * m.T || !bodyClear(left, top))
                            continue;
                        std::size_t hidden = 0;
                        for (const auto& [x, y] : knight)
                            if (frontAlpha(left + x, top + y) >= Opaque) ++hidden;
                        if (hidden > worst) {
                            worst = hidden;
                            worstX = left + 16;
                            worstY = top + 16;
                        }
                    }
            }
        EXPECT_LE(worst * 3, knight.size() * 2)
            << "the knight at (" << worstX << ", " << worstY << ") has " << worst << " of his "
            << knight.size() << " pixels hidden";
    }
}

TEST(Content, HudBitmapKeysOutMagenta) {
    std::vector<std::uint8_t> b = ReadBytes(BuildData / "image" / "hud.bmp");
    ASSERT_GT(b.size(), 54u);
    ASSERT_EQ(b[0], 'B');
    ASSERT_EQ(b[1], 'M');
    int w = static_cast<int>(Le32(b, 18)), h = static_cast<int>(Le32(b, 22));
    EXPECT_TRUE(PowerOfTwo(w) && PowerOfTwo(h));
    EXPECT_EQ(b[28], 24);
    std::size_t magenta = 0, other = 0;
    for (std::size_t at = Le32(b, 10); at + 3 <= b.size(); at += 3) {
        if (b[at] == 255 && b[at + 1] == 0 && b[at + 2] == 255)
            ++magenta;
        else
            ++other;
    }
    EXPECT_GT(magenta, 0u);
    EXPECT_GT(other, 0u);
}

struct SWave {
    int Tag = 0, Channels = 0, Bits = 0, Rate = 0;
    std::uint32_t DataSize = 0;
    std::vector<std::string> Chunks;
};

SWave ReadWave(const fs::path& p) {
    SWave w;
    std::vector<std::uint8_t> b = ReadBytes(p);
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return w;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        std::string id(b.begin() + at, b.begin() + at + 4);
        std::uint32_t size = Le32(b, at + 4);
        w.Chunks.push_back(id);
        if (id == "fmt ") {
            w.Tag = b[at + 8] | (b[at + 9] << 8);
            w.Channels = b[at + 10] | (b[at + 11] << 8);
            w.Rate = static_cast<int>(Le32(b, at + 12));
            w.Bits = b[at + 22] | (b[at + 23] << 8);
        }
        if (id == "data") w.DataSize = size;
        at += 8 + size + (size & 1);
    }
    return w;
}

TEST(Content, SoundsAreSixteenBitPcmWithTheLoopsTheScriptNames) {
    for (const char* name : {"bgm_field.wav", "bgm_tower.wav", "bgm_boss.wav", "se_bank.wav",
                             "se_charge.wav", "jingle_clear.wav"}) {
        SWave w = ReadWave(BuildData / "sound" / name);
        SCOPED_TRACE(name);
        EXPECT_EQ(w.Tag, 1);
        EXPECT_EQ(w.Bits, 16);
        EXPECT_GT(w.DataSize, 0u);
    }
    // The bank carries a chunk that a reader must step over on its way to the data.
    SWave bank = ReadWave(BuildData / "sound" / "se_bank.wav");
    EXPECT_EQ(bank.Chunks, (std::vector<std::string>{"fmt ", "LIST", "data"}));
    std::string script = ReadText(SourceData / "squirrel" / "stageload.nut");
    // Eleven effects half a second apart fit in the bank.
    EXPECT_GE(bank.DataSize, 11u * 11025u * 2u);
    // Each song loops from the end of its intro, a byte offset that must fall on a sample
    // inside the data.
    std::regex song(R"re(\["(bgm_\w+\.wav)", (\d+)\])re");
    int songs = 0;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), song);
         it != std::sregex_iterator(); ++it) {
        SWave w = ReadWave(BuildData / "sound" / std::string((*it)[1]));
        std::uint32_t loop = static_cast<std::uint32_t>(std::stoul((*it)[2]));
        EXPECT_LT(loop, w.DataSize) << (*it)[1];
        EXPECT_EQ(loop % 2, 0u);
        EXPECT_GT(w.DataSize - loop, static_cast<std::uint32_t>(w.Rate) * 2 * 4)
            << "a loop of some seconds";
        ++songs;
    }
    EXPECT_EQ(songs, 3);
}

}  // namespace
