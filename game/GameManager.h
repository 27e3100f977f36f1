// The game's side of the frame loop: the scene machine (start, idle, title, options, stage load,
// stage frame, load error, stage change, back to the title), its flow values, the teardowns, and
// the two fills of the collision-shape textures.
#pragma once

#include <squirrel.h>

#include <cstdint>

#include "framework/DXTypes.h"
#include "game/BestTime.h"
#include "game/Config.h"

namespace GameObject {
class CPlayer;
}

namespace GameManager {

enum EScene : int {
    SceneStart = 0,
    SceneIdle = 1,
    SceneTitle = 2,
    SceneOptions = 3,
    SceneStageLoad = 4,
    SceneStageFrame = 5,
    SceneLoadError = 6,
    SceneReload = 7,  // after the load error and after a gate
    SceneBackToTitle = 8,
};

// The title lists at most this many stages: the best-time table has one entry per title row,
// and the two rows after the stages (options, quit) need theirs.
inline constexpr int MaxListedStages = CBestTime::EntryCount - 2;

// The process-wide values of the game flow.
struct SFlow {
    int Scene = SceneStart;
    bool Quit = false;
    int StageToLoad = 0;  // 1-based; the root slot "mapID" of the next load
    int EntryLink = 0;    // the map link the player enters at
    bool ReloadStageList = true;
    bool MenuAcceptsInput = true;
    bool EndFadeNotStarted = true;
    bool StageStarted = false;  // the fade-in after the load has cleared: clock and control run
    bool ClearedLastFrame = false;
    int StageCount = 0;
    std::int8_t TitleCursor = 0;
    int OptionsCursor = 0;
    // The player of the running stage; its destructor takes it back (PlayerDestroyed), so this
    // never points at a freed player.
    GameObject::CPlayer* Player = nullptr;
};

SFlow& Flow();
// Every flow value, the settings and the best-time record as at program start (tests).
void ResetFlow();

// One frame of the game; false (after the final teardown) on the frame after the quit row.
bool Update();

// The object pools of the whole run: one player slot, 1000 object slots.
void CreatePools();
// The stage load and the stage frame, one frame each.
void LoadStage();
void RunStageFrame();

// The final teardown and the one between stages; both safe to repeat and after a half-made load.
void Finalize();
void ClearStage();

// The value of the root slot "stageClear", null when the slot (or the machine) is missing; read
// it at once, before any script runs again.
HSQOBJECT GetStageClear();
// The truth of the root slot "stageClear" by the script language's rule (a missing slot, null,
// false, 0 and 0.0 are false).
bool IsStageCleared();

// The player of the running stage; none once its object was destroyed (also when its slot holds
// another object since).
GameObject::CPlayer* CurrentPlayer();
// Called by the player's destructor: the current player is none from that moment.
void PlayerDestroyed(const GameObject::CPlayer* player);

// Fills of "colrect" (opaque red) and "colcircle" (an opaque red disc on transparent ground).
void FillColRect(My::DX::SVector4* out, const My::DX::SVector2* texCoord,
                 const My::DX::SVector2* texelSize, void* data);
void FillColCircle(My::DX::SVector4* out, const My::DX::SVector2* texCoord,
                   const My::DX::SVector2* texelSize, void* data);

}  // namespace GameManager
