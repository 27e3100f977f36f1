// The flow values on their own, so that the objects can reach them without the scene machine.
#include "game/GameManager.h"

namespace GameManager {

SFlow& Flow() {
    static SFlow flow;
    return flow;
}

void PlayerDestroyed(const GameObject::CPlayer* player) {
    if (Flow().Player == player) Flow().Player = nullptr;
}

}  // namespace GameManager
