// The common base of every class whose instances scripts may own.
//
// The binding templates keep a script-owned instance as a pointer to this base, so that
// whatever the instance's real type, the release hook can destroy it through the virtual
// destructor when the script's last reference goes or the virtual machine closes.
#pragma once

namespace My::Squirrel {

class CBindClassBase {
public:
    virtual ~CBindClassBase() = default;
};

}  // namespace My::Squirrel
