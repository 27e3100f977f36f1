// What the content play tests share: entering a stage from the title, finding the stage's
// objects, the log's failure lines, the stage script's numbers, the best times the game saved,
// and putting the player somewhere.
#pragma once

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "game/GameManager.h"
#include "game/objects/Object.h"
#include "platform/InputKeys.h"
#include "tests/common/GameDriver.h"

namespace ContentPlay {

using TestCommon::CGameDriver;

// From the title, chooses the stage row and waits until the stage runs.
inline bool EnterStage(CGameDriver& game, int stage) {
    if (!game.RunUntilScene(GameManager::SceneTitle, 60)) return false;
    game.Frames(30);  // the title fades in first
    for (int i = 1; i < stage; ++i) game.Tap(Platform::Input::DIK_DOWN);
    game.Tap(Platform::Input::DIK_Z);
    return game.RunUntilScene(GameManager::SceneStageFrame, 200) &&
           game.Flow().StageToLoad == stage;
}

// Starts the game and enters the stage from the title.
inline bool StartStage(CGameDriver& game, int stage) {
    game.Start();
    return EnterStage(game, stage);
}

// Hits do the player no harm for the rest of the stage.
inline void MakeInvincible(CGameDriver& game) {
    game.Eval(L"GameObject.GetPlayer().Col.InvincibleFrame = 1000000;");
}

// The first live object of a template, or none.
inline GameObject::IObjectParam* First(const wchar_t* name) {
    auto list = GameObject::CInterface::FindActive(name);
    return list.Items.empty() ? nullptr : GameObject::Resolve(list.Items[0]);
}

// Every live object of a template.
template <class FVisit>
void EachActive(const wchar_t* name, FVisit visit) {
    for (const GameObject::SObjectRef& ref : GameObject::CInterface::FindActive(name).Items)
        if (GameObject::IObjectParam* o = GameObject::Resolve(ref)) visit(*o);
}

// The log lines of a failure: a script error, or any of the engine's "●" lines.
inline std::wstring Failures(const std::wstring& log) {
    std::wstring out;
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find(L'\n', at);
        if (end == std::wstring::npos) end = log.size();
        std::wstring line = log.substr(at, end - at);
        if (line.find(L"\u25CF") != std::wstring::npos ||
            line.find(L"\u25A0") != std::wstring::npos || line.find(L"ERROR") != std::wstring::npos)
            out += line + L"\n";
        at = end + 1;
    }
    return out;
}

// One frame with the keys of a list (the driver takes them as an initializer list).
inline bool FrameWith(CGameDriver& game, const std::vector<int>& keys) {
    switch (keys.size()) {
        case 0:
            return game.Frame();
        case 1:
            return game.Frame({keys[0]});
        case 2:
            return game.Frame({keys[0], keys[1]});
        case 3:
            return game.Frame({keys[0], keys[1], keys[2]});
        default:
            return game.Frame({keys[0], keys[1], keys[2], keys[3]});
    }
}

// The numbers the stage script keeps, read from the live machine.
struct SStats {
    int Lives = 0, Coins = 0, Stomps = 0;
    bool Clear = false;
};

inline SStats Stats(CGameDriver& game) {
    std::wstring t = game.Eval(
        L"print(::G.lives + \" \" + ::G.coins + \" \" + ::G.stomps + \" \" + (::stageClear ? 1 : "
        L"0));");
    SStats s;
    int clear = 0;
    if (std::swscanf(t.c_str(), L"%d %d %d %d", &s.Lives, &s.Coins, &s.Stomps, &clear) == 4)
        s.Clear = clear != 0;
    return s;
}

// The twenty numbers of save/time.dat, as the game wrote them.
inline std::vector<int> BestTimes(CGameDriver& game) {
    std::vector<int> out;
    std::string text = game.ReadFile("save/time.dat");
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t used = 0;
        out.push_back(std::stoi(text.substr(at), &used));
        at += used;
    }
    return out;
}

// Puts the player at a place of the stage through the object API.
inline void PutPlayer(CGameDriver& game, float x, float y) {
    game.Eval(L"GameObject.GetPlayer().Pos.Set(" + std::to_wstring(x) + L", " + std::to_wstring(y) +
              L");");
}

}  // namespace ContentPlay
