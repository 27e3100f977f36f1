// The sound files of the game and the layout of the effect bank, which the stage script cuts
// into voices by sample offsets.
#pragma once

#include <cstddef>
#include <string>

namespace AssetGen {

// Each effect starts at its index times SeSlotSamples in se_bank.wav.
inline constexpr std::size_t SeSlotSamples = 11025;
enum ESe {
    SeJump,
    SeShot,
    SeChargeShot,
    SeCoin,
    SeStomp,
    SeHurt,
    SeSword,
    SeBossHit,
    SeEnemyShot,
    SePowerUp,
    SeExplosion,
    SeCount
};

// Writes the music, the effect bank, the charge loop and the clear jingle into a folder.
bool WriteSounds(const std::string& dir);

}  // namespace AssetGen
