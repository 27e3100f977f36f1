// The game's two channels to the stage scripts: root slots of the open machine.
#pragma once

namespace StageMap {

// Root slot "mapID" := the stage number.
void SetMapID(int stage);
// Root slot "stageClear" := the flag; the scripts set it to end the stage.
void SetStageClear(bool cleared);

}  // namespace StageMap
