// qv_mapgen <layout> <map.dat>: turns a stage's ASCII layout into the map file the game reads.
//
// A layout is a text of lines:
//   # ...                          a comment
//   layer <m|u|o|O> <image>        the image of a drawing layer
//   size <pixels>                  the chip size
//   link <tokens>                  one link record, written as given
//   tile <layer> <char> <x> <y> [top <x> <y>]
//                                  <char> in that layer's grid draws sheet cell (x, y); with
//                                  "top", a chip whose upper neighbour holds another character
//                                  draws the second cell (grass on the top row of the ground)
//   code <char> <value>            <char> in the scroll grid gives that scroll code
//   grid <m|u|o|O|c>               the next lines up to "end" are one row of chips each
// '.' and ' ' are empty in every grid. All grids have the same size, which is the map's.
// The map file lists one row of chips a line, so it stays readable on its own.
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct STile {
    int X = 0, Y = 0;
    bool HasTop = false;
    int TopX = 0, TopY = 0;
};

struct SLayout {
    std::vector<std::pair<char, std::string>> Layers;
    int Size = 32;
    std::vector<std::string> Links;
    std::map<char, std::map<char, STile>> Tiles;  // layer -> char -> cell
    std::map<char, int> Codes;
    std::map<char, std::vector<std::string>> Grids;
};

bool Fail(const std::string& file, int line, const std::string& what) {
    std::cerr << file << ":" << line << ": " << what << "\n";
    return false;
}

bool Read(const std::string& path, SLayout& out) {
    std::ifstream in(path);
    if (!in) return Fail(path, 0, "cannot open");
    std::string text;
    int n = 0;
    char grid = 0;
    while (std::getline(in, text)) {
        ++n;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (grid) {
            if (text == "end") {
                grid = 0;
                continue;
            }
            out.Grids[grid].push_back(text);
            continue;
        }
        std::istringstream line(text);
        std::string word;
        if (!(line >> word) || word[0] == '#') continue;
        if (word == "layer") {
            std::string layer, image;
            line >> layer >> image;
            if (layer.size() != 1 || std::string("muoO").find(layer[0]) == std::string::npos ||
                image.empty())
                return Fail(path, n, "layer wants one of m u o O and an image");
            out.Layers.emplace_back(layer[0], image);
        } else if (word == "size") {
            if (!(line >> out.Size) || out.Size <= 0)
                return Fail(path, n, "size wants a positive number");
        } else if (word == "link") {
            std::string rest;
            std::getline(line, rest);
            out.Links.push_back(rest.substr(rest.find_first_not_of(' ')));
        } else if (word == "tile") {
            std::string layer, ch, top;
            STile t;
            line >> layer >> ch >> t.X >> t.Y;
            if (!line || layer.size() != 1 || ch.size() != 1)
                return Fail(path, n, "tile wants <layer> <char> <x> <y>");
            if (line >> top) {
                if (top != "top" || !(line >> t.TopX >> t.TopY))
                    return Fail(path, n, "expected top <x> <y>");
                t.HasTop = true;
            }
            out.Tiles[layer[0]][ch[0]] = t;
        } else if (word == "code") {
            std::string ch;
            int value = 0;
            if (!(line >> ch >> value) || ch.size() != 1)
                return Fail(path, n, "code wants <char> <value>");
            out.Codes[ch[0]] = value;
        } else if (word == "grid") {
            std::string layer;
            line >> layer;
            if (layer.size() != 1 || std::string("muoOc").find(layer[0]) == std::string::npos)
                return Fail(path, n, "grid wants one of m u o O c");
            grid = layer[0];
        } else {
            return Fail(path, n, "unknown line '" + word + "'");
        }
    }
    if (grid) return Fail(path, n, "grid without end");
    return true;
}

bool Empty(char c) {
    return c == '.' || c == ' ';
}

const STile* FindTile(const SLayout& l, char layer, char c) {
    auto tiles = l.Tiles.find(layer);
    if (tiles == l.Tiles.end()) return nullptr;
    auto tile = tiles->second.find(c);
    return tile == tiles->second.end() ? nullptr : &tile->second;
}

bool Write(const std::string& layoutPath, const SLayout& l, std::ostream& out) {
    int w = -1, h = -1;
    for (const auto& [layer, rows] : l.Grids) {
        if (h < 0) h = static_cast<int>(rows.size());
        if (static_cast<int>(rows.size()) != h)
            return Fail(layoutPath, 0,
                        std::string("grid ") + layer + " has another number of rows");
        for (const std::string& row : rows) {
            if (w < 0) w = static_cast<int>(row.size());
            if (static_cast<int>(row.size()) != w)
                return Fail(layoutPath, 0,
                            std::string("grid ") + layer + " has a row of another width");
        }
    }
    if (w <= 0 || h <= 0) return Fail(layoutPath, 0, "no grid");

    out << "0\n";
    for (const auto& [layer, image] : l.Layers) out << layer << " " << image << "\n";
    out << ";\n";
    out << "w " << w << " h " << h << " t " << l.Size << " ;\n";
    for (const std::string& link : l.Links) out << link << " ;\n";
    out << ";\n";
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::string chip;
            for (char layer : {'m', 'u', 'o', 'O'}) {
                auto grid = l.Grids.find(layer);
                if (grid == l.Grids.end()) continue;
                char c = grid->second[y][x];
                if (Empty(c)) continue;
                const STile* tile = FindTile(l, layer, c);
                if (!tile)
                    return Fail(layoutPath, 0,
                                std::string("no tile for '") + c + "' in layer " + layer +
                                    " at column " + std::to_string(x) + ", row " +
                                    std::to_string(y));
                const STile& t = *tile;
                bool top = t.HasTop && (y == 0 || grid->second[y - 1][x] != c);
                chip += std::string(1, layer) + " " + std::to_string(top ? t.TopX : t.X) + " " +
                        std::to_string(top ? t.TopY : t.Y) + " ";
            }
            auto codes = l.Grids.find('c');
            if (codes != l.Grids.end() && !Empty(codes->second[y][x])) {
                char c = codes->second[y][x];
                auto code = l.Codes.find(c);
                if (code == l.Codes.end())
                    return Fail(layoutPath, 0, std::string("no code for '") + c + "'");
                chip += "c " + std::to_string(code->second) + " ";
            }
            out << (x ? " " : "") << chip << ";";
        }
        out << "\n";
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: qv_mapgen <layout> <map.dat>\n";
        return 2;
    }
    SLayout layout;
    if (!Read(argv[1], layout)) return 1;
    std::ostringstream text;
    if (!Write(argv[1], layout, text)) return 1;
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text.str();
    return out ? 0 : 1;
}
