// Until the scene machine exists the game's frame is empty and there is nothing to keep.
#include "game/GameManager.h"

namespace GameManager {

bool Update() { return true; }

void Finalize() {}

void CBestTime::Load() {}

void CBestTime::Save() {}

}  // namespace GameManager
