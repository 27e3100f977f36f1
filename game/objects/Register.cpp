#include "game/objects/Register.h"

#include "framework/Log.h"

namespace GameObject {

std::map<std::wstring, std::unique_ptr<IObjectParam>>& CRegister::Templates() {
    // Never destroyed: the game empties it at program exit, and objects and script values that
    // are destroyed after that may still look a template up.
    static auto* templates = new std::map<std::wstring, std::unique_ptr<IObjectParam>>();
    return *templates;
}

void CRegister::Regist(const std::wstring& name, const IObjectParam& param, std::int64_t type) {
    auto copy = std::make_unique<IObjectParam>(param);
    copy->Valid = true;
    copy->ObjectType = static_cast<std::int8_t>(static_cast<std::uint8_t>(type & 0xFF));
    auto [it, added] = Templates().try_emplace(name, nullptr);
    if (!added) return;
    it->second = std::move(copy);
    it->second->Name = InternName(it->first);
}

IObjectParam* CRegister::Find(const std::wstring& name) {
    auto& templates = Templates();
    if (templates.empty()) return nullptr;
    auto it = templates.find(name);
    return it != templates.end() ? it->second.get() : nullptr;
}

void CRegister::Release() {
    My::Log::Write(L"○登録オブジェクト解放 ... ");
    // Taken out of the map first: a destroyed template must not be found by what its
    // destruction runs.
    auto templates = std::move(Templates());
    Templates().clear();
    templates.clear();
    My::Log::Line(L"終了");
}

}  // namespace GameObject
