// The stage map's records, its folder lookup and its reader.
#include "game/stage/StageMap.h"

namespace StageMap {

CInterface& Map() {
    static CInterface map;
    return map;
}

CChipRectTable& ChipRects() {
    static CChipRectTable table;
    return table;
}

bool CInterface::Load(int32_t) {
    return false;
}
void CInterface::Clear() {}
void CInterface::Draw() const {}
My::SHitResult CInterface::Collide(const My::SShape&, const My::SShape&) const {
    return {};
}
SScrollArea CInterface::FindScrollArea(const My::SRect<float>&, const My::SPoint2D<float>&,
                                       bool) const {
    return {};
}
std::wstring FindStagePath(int32_t stage) {
    return FindStageFile(stage, L"/map.dat");
}
std::wstring FindStageFile(int32_t, const std::wstring&) {
    return {};
}
void Register_Sq() {}
bool GateTouches(const SGate&, const My::SRect<float>&) {
    return false;
}
const SGate* FindEntry(int32_t) {
    return nullptr;
}
CCollisionData* CollisionData() {
    return nullptr;
}
void NewCollisionData() {}
void DestroyCollisionData() {}

}  // namespace StageMap
