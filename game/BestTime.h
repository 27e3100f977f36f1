// The best clear time of each stage, in frames (60 a second), and the running clock of the stage
// being played. The entry in use is the title cursor's row, so the time of a run is filed under
// the stage chosen on the title screen whatever gates it passed.
#pragma once

#include <cstdint>
#include <string>

namespace GameManager {

class CBestTime {
public:
    static constexpr int EntryCount = 20;

    struct SClock {
        std::int32_t Minutes = 0, Seconds = 0, Hundredths = 0;
    };

    // Reads up to 20 integers; the first that does not read leaves it and every later entry as
    // they were.
    static void Load();
    // Writes " n" for each of the 20 entries, no line end. A failure is logged; the old file
    // stays whole.
    static void Save();
    // Takes the cursor as the entry in use, then draws the title line.
    static void DrawTitle(std::int32_t cursor);
    // The best time of the entry in use and the clock, at the top right.
    static void DrawStage();
    // Files the clock when it beats the entry (or the entry holds none), then restarts it.
    static void Record();
    static SClock ToClock(std::int32_t frames);
    // The entry in use, -1 when the index lies past the table.
    static std::int32_t Current();
    // Everything as at program start (tests).
    static void Reset();

    static inline std::wstring Path = L"./save/time.dat";
    static inline std::int32_t Times[EntryCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    static inline std::int32_t Clock = 0;
    static inline std::uint32_t Index = 0;
};

}  // namespace GameManager
