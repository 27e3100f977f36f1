// The pad's script face: "CPadInterface" hands out pads, "CPad" asks one for its buttons.
// Both live in the table "My". A script reads the pad as
//     local pad = My.CPadInterface().GetPad(0);
//     if (pad.IsRepeat(PAD_DIR_DOWN)) ...
#pragma once

#include "framework/script/BindClassBase.h"

namespace My::Squirrel {
class CTable;
}

namespace My::DX::Input::Pad {

class CPad;

// Refers to a pad of the service (not owned); one that holds none answers false to everything,
// as does any query with a button outside 0 to 9.
class CPad_Sq : public Squirrel::CBindClassBase {
public:
    CPad_Sq() = default;
    explicit CPad_Sq(CPad* pad) : m_pPad(pad) {}

    bool IsFree(int button) const;
    bool IsPush(int button) const;
    bool IsHold(int button) const;
    bool IsPull(int button) const;
    bool IsRepeat(int button) const;
    CPad* Pad() const { return m_pPad; }

private:
    CPad* m_pPad = nullptr;
};

// Reaches the pad service through its singleton.
class CInterface_Sq : public Squirrel::CBindClassBase {
public:
    // Holds no pad for an index the service does not answer (or without the service).
    CPad_Sq GetPad(int index) const;
};

// Registers "CPad" and "CPadInterface", in this order, into the table (the table "My").
void Register_Sq(Squirrel::CTable& table);

}  // namespace My::DX::Input::Pad
