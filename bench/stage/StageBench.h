// A headless stage for measuring one frame: the script host with the whole object API, a
// 640 x 480 map drawn through the sprite queue onto the recording render double, the player
// and a full pool of enemies whose Move and Draw callbacks are the size of the demo's (read
// Pos and Speed, test ColDir, set Dir and Src; a hit detail aimed at the player), and a make
// table of 200 records waiting outside the view.
//
// In native mode the same callbacks are set, but the engine's calls run C++ functions that do
// what the scripts do, which gives the baseline the script mode is compared with.
#pragma once

#include <memory>

namespace StageBench {

enum class EMode { Script, Native };

class CStage {
public:
    // Opens the machine, registers, builds the map, the templates and the objects, and runs
    // the stage script's part (template registration) in the given mode.
    CStage(EMode mode, int objects);
    ~CStage();
    CStage(const CStage&) = delete;
    CStage& operator=(const CStage&) = delete;

    // One stage frame: make table, pass 1, pass 2, camera, pass 3, map draw, and the sprite
    // queue's flush onto the double (whose record is emptied, keeping its storage).
    void Frame();
    // Objects in the pools' active rings (the player included).
    int LiveObjects() const;

private:
    struct SState;
    std::unique_ptr<SState> m_State;
};

}  // namespace StageBench
