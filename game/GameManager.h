// The game's side of the frame loop: its per-frame scene function, its teardown and the
// best-time record the entry point loads and saves.
#pragma once

namespace GameManager {

// One frame of the game; false ends the program.
bool Update();
// Tears the game down; safe to run more than once.
void Finalize();

class CBestTime {
public:
    static void Load();
    static void Save();
};

}  // namespace GameManager
