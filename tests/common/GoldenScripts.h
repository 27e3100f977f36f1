// Golden-output script tests: a folder of NAME.nut scripts, each beside the NAME.out it must
// print.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Text.h"
#include "tests/common/ScriptRun.h"

namespace TestCommon {

// The NAMEs of the folder's NAME.nut scripts, sorted.
inline std::vector<std::string> GoldenScripts(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".nut") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file's bytes, as they are.
inline std::string ReadTextFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs folder/NAME.nut in v under the source name NAME.nut; answers, in UTF-8, what it printed
// and, when it failed, the error after it (see RunScript).
inline std::string RunGoldenScript(My::Log::CCapture& log, HSQUIRRELVM v,
                                   const std::filesystem::path& folder, const std::string& name) {
    const std::string source = ReadTextFile(folder / (name + ".nut"));
    return My::WideToUtf8(
        RunScript(log, v, My::Utf8ToWide(source), My::Utf8ToWide(name + ".nut").c_str()));
}

}  // namespace TestCommon
