// The three sound volumes of the options screen, in percent, read from save/config.ini at the
// first scene and written back when the options are left with Back.
#pragma once

#include <map>
#include <string>

namespace GameManager {

class CConfig {
public:
    CConfig();
    virtual ~CConfig() = default;
    CConfig(const CConfig&) = delete;
    CConfig& operator=(const CConfig&) = delete;

    // Reads the pairs "key value" (any white space between them) while they read, keeping only
    // the three known keys, then applies. A missing file leaves the values as they are.
    void Load();
    // Clamps every volume to 0..100 and hands the sound service the three factors.
    void Apply();
    // One line "key value" per key in key order. A failure is logged and loses nothing but
    // this save: the old file stays whole.
    void Save();
    // The defaults (80 each).
    void Reset();

    std::wstring Path = L"save/config.ini";
    // Exactly "BGM_VOL", "MASTER_VOL" and "SE_VOL", in this (ordinal) order.
    std::map<std::wstring, int> Values;
    int& Master;
    int& BGM;
    int& SE;
};

// The one settings object of the run.
CConfig& Config();

}  // namespace GameManager
