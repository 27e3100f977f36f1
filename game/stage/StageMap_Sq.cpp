// The script class "StageMap": the stage script builds the chip collision set through it before
// the map is read. Its methods act on the one set, whatever instance (or the class) they are
// called on.
#include "framework/script/Bind.h"
#include "game/stage/StageMap.h"

namespace StageMap {
namespace {

class CStageMap_Sq : public My::Squirrel::CBindClassBase {};

void NewCollsionData() {
    NewCollisionData();
}

void AddCollisionData(int32_t id, int32_t enabled, int32_t side, int32_t left, int32_t top,
                      int32_t right, int32_t bottom) {
    if (CCollisionData* data = CollisionData()) {
        data->Add(id, static_cast<uint8_t>(enabled), static_cast<uint8_t>(side),
                  My::SRect<float>(static_cast<float>(left), static_cast<float>(top),
                                   static_cast<float>(right), static_cast<float>(bottom)));
    }
}

void AttachCollisionData(int32_t id, int32_t row, int32_t column) {
    if (CCollisionData* data = CollisionData()) data->Attach(id, row, column);
}

}  // namespace

void Register_Sq() {
    using namespace My::Squirrel;
    if (DefaultVM() == nullptr) return;
    CClass<CStageMap_Sq> stageMap;
    stageMap.StaticFunc(L"NewCollsionData", &NewCollsionData)
        .StaticFunc(L"AddCollisionData", &AddCollisionData)
        .StaticFunc(L"AttachCollisionData", &AttachCollisionData)
        .Clone();
    CRootTable().Bind(L"StageMap", stageMap);
}

}  // namespace StageMap
