// The game's pictures, written into a folder.
#pragma once

#include <string>

namespace AssetGen {

bool WriteImages(const std::string& dir);

}  // namespace AssetGen
