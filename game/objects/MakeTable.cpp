#include "game/objects/MakeTable.h"

#include <cstdint>
#include <sstream>
#include <unordered_set>

#include "framework/Log.h"
#include "framework/dx/graphics/Texture.h"
#include "game/objects/Object.h"
#include "game/objects/Register.h"
#include "game/objects/World.h"
#include "game/stage/StageMap.h"
#include "platform/File.h"
#include "platform/Utf8.h"

namespace MakeTable {

namespace {

constexpr float kGrowth = 64.0f;

void LogReadFailure(const std::wstring& path, const std::wstring& info) {
    My::Log::Line(L"●MakeTable::CInterface::ReadFile() : 読み込みに失敗しました \"" + path + L"\"");
    My::Log::Line(L"info: " + info);
}

// Keeps the records that a live object in the pools still points at.
void DropRetired(std::vector<std::unique_ptr<SRecord>>& retired) {
    if (retired.empty()) return;
    std::unordered_set<const GameObject::SFreeParam*> used;
    for (std::int32_t i = 0; i < GameObject::CInterface::ListCount(); ++i) {
        TaskSystem::CTaskList* list = GameObject::CInterface::List(i);
        if (!list) continue;
        for (std::int32_t slot = 2; slot < list->Count() + 2; ++slot) {
            if (list->Stamp(slot) == 0) continue;
            auto* task = static_cast<GameObject::ITask*>(list->SlotAddress(slot));
            used.insert(static_cast<GameObject::IObject*>(task)->FreeParam);
        }
    }
    std::vector<std::unique_ptr<SRecord>> kept;
    for (auto& record : retired) {
        if (used.count(&record->FreeParam)) kept.push_back(std::move(record));
    }
    retired.swap(kept);
}

}  // namespace

bool CInterface::ReadFile(std::int32_t stage) {
    const std::wstring path = StageMap::FindStageFile(stage, L"/maketable.dat");
    std::string bytes;
    if (path.empty() || !Platform::Files().ReadWhole(path, bytes)) {
        LogReadFailure(path, L"ファイルが開けません");
        return false;
    }
    return ReadText(bytes, path);
}

bool CInterface::ReadText(const std::string& text, const std::wstring& path) {
    DropRetired(s_Retired);
    std::wistringstream in(Platform::Utf8ToWide(text));
    while (!in.eof()) {
        std::wstring name;
        float x = 0.0f, y = 0.0f;
        int direction = 0, respawn = 0;
        auto record = std::make_unique<SRecord>();
        GameObject::SFreeParam& f = record->FreeParam;
        in >> name >> x >> y >> direction >> f.L0 >> f.L1 >> f.L2 >> f.L3 >> f.L4 >> f.F0 >> f.F1 >>
            f.F2 >> f.F3 >> f.F4 >> respawn;
        // A token that is not of its field's type stops the reading; at the end of the file the
        // missing tokens are 0.
        if (in.fail() && !in.eof()) {
            LogReadFailure(path, L"読み込めない値があります");
            return false;
        }
        GameObject::IObjectParam* templ = GameObject::CRegister::Find(name);
        if (!templ) continue;
        record->Template = templ;
        record->Position.Set(x, y);
        record->Direction = static_cast<std::int8_t>(direction);
        record->Respawn = respawn != 0;
        if (templ->Texture) {
            const float w = static_cast<float>(templ->Texture->Src.W),
                        h = static_cast<float>(templ->Texture->Src.H);
            record->SpawnRect.Set(x - w * 0.5f, y - h * 0.5f, x + w * 0.5f, y + h * 0.5f);
        }
        s_Records.push_back(std::move(record));
    }
    return true;
}

void CInterface::Update() {
    if (s_Records.empty()) return;
    s_View = GameObject::World::ViewRect();
    s_GrownView.Set(s_View.Sx - kGrowth, s_View.Sy - kGrowth, s_View.Ex + kGrowth,
                    s_View.Ey + kGrowth);
    for (std::size_t i = 0; i < s_Records.size(); ++i)
        UpdateRecord(*s_Records[i], static_cast<std::int32_t>(i));
}

void CInterface::UpdateRecord(SRecord& r, std::int32_t index) {
    const My::SRect<float>& R = r.SpawnRect;
    switch (r.State) {
        case SRecord::Waiting: {
            const My::SRect<float>& V = s_View;
            const bool touches = R.Ex >= V.Sx && R.Sx <= V.Ex && R.Ey >= V.Sy && R.Sy <= V.Ey;
            if (r.Respawn && !touches) return;
            // Spawned (or tried to) once: a full pool leaves the record without an object.
            r.State = SRecord::Spawned;
            if (GameObject::CObject* object = GameObject::CInterface::Create(
                    *r.Template, r.Position, r.Direction, &r.FreeParam)) {
                // An object names its record in 16 bits. One past that names none, so its
                // death is not reported (wrapped round, it would reach another record).
                object->MakeIndex = index <= INT16_MAX ? static_cast<std::int16_t>(index) : -1;
                if (!r.Respawn) object->Flag = static_cast<std::int8_t>(object->Flag | 1);
            }
            return;
        }
        case SRecord::Dead: {
            const My::SRect<float>& G = s_GrownView;
            if (R.Ex < G.Sx || R.Sx > G.Ex || R.Ey < G.Sy || R.Sy > G.Ey)
                r.State = SRecord::Waiting;
            return;
        }
        default:
            return;
    }
}

void CInterface::OnObjectDestroyed(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= s_Records.size()) return;
    SRecord& r = *s_Records[index];
    if (r.Respawn && r.State == SRecord::Spawned) r.State = SRecord::Dead;
}

void CInterface::Clear() {
    // Objects spawned from the records may outlive them (the teardown clears the table before
    // it releases the objects, whose Dead callbacks read their free parameters).
    for (auto& record : s_Records) s_Retired.push_back(std::move(record));
    s_Records.clear();
}

}  // namespace MakeTable
