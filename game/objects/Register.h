// The registered object templates, by name.
//
// Names are ordered by ordinal comparison of their code units. A stored template never moves
// while it is registered, and its `Name` is the interned copy of its key, which lives for the
// whole run (objects and script copies keep reading it after the templates are released).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "game/objects/ObjectParam.h"

namespace GameObject {

class CRegister {
public:
    CRegister() = delete;

    // A copy of param, valid and with the low 8 bits of type as its ObjectType, under the name;
    // a name already registered keeps its first template.
    static void Regist(const std::wstring& name, const IObjectParam& param, std::int64_t type);
    static IObjectParam* Find(const std::wstring& name);
    static void Release();
    static std::size_t Size() { return Templates().size(); }

private:
    static std::map<std::wstring, std::unique_ptr<IObjectParam>>& Templates();
};

}  // namespace GameObject
