// qv_assetgen <data folder>: writes the game's images into <data folder>/image and its sounds
// into <data folder>/sound. The output depends on nothing but this program, so two runs write
// the same bytes.
#include <filesystem>
#include <iostream>

#include "tools/assetgen/Art.h"
#include "tools/assetgen/Sounds.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: qv_assetgen <data folder>\n";
        return 2;
    }
    std::filesystem::path data(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(data / "image", ec);
    std::filesystem::create_directories(data / "sound", ec);
    bool ok = AssetGen::WriteImages((data / "image").string());
    ok &= AssetGen::WriteSounds((data / "sound").string());
    if (!ok) {
        std::cerr << "qv_assetgen: could not write into " << data << "\n";
        return 1;
    }
    return 0;
}
