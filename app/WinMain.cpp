/*
 * Hands the framework's Run a set of hooks into GameManager: Start loads the best times, and
 * writing them back is left to Save, not to Finish.
 */
#include "app/WinMain.h"

#include "framework/dx/Run.h"
#include "game/GameManager.h"

namespace My::DX {

int WinMain(void* instance, void* previousInstance, const wchar_t* commandLine, int showCommand) {
    SGame game;
    game.Start = [] { GameManager::CBestTime::Load(); };
    game.Update = [] { return GameManager::Update(); };
    game.Finish = [] { GameManager::Finalize(); };
    game.Save = [] { GameManager::CBestTime::Save(); };
    return Run(instance, previousInstance, commandLine, showCommand, game);
}

}  // namespace My::DX
