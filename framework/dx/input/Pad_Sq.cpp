// The pad's script classes.
#include "framework/dx/input/Pad_Sq.h"

#include "framework/dx/input/Pad.h"
#include "framework/script/Bind.h"

namespace My::DX::Input::Pad {

// Passes script queries on to a pad of the pad service, answering false when the script object
// holds none. A script makes the service object, takes a pad from it and queries that pad.
// Register_Sq has to run before a script can name either class.
bool CPad_Sq::IsFree(int button) const {
    return m_pPad && m_pPad->IsFree(button);
}
bool CPad_Sq::IsPush(int button) const {
    return m_pPad && m_pPad->IsPush(button);
}
bool CPad_Sq::IsHold(int button) const {
    return m_pPad && m_pPad->IsHold(button);
}
bool CPad_Sq::IsPull(int button) const {
    return m_pPad && m_pPad->IsPull(button);
}
bool CPad_Sq::IsRepeat(int button) const {
    return m_pPad && m_pPad->IsRepeat(button);
}

CPad_Sq CInterface_Sq::GetPad(int index) const {
    // The service is looked up on each call, but the result keeps a plain pointer and must not be
    // queried once the service is gone.
    return CPad_Sq(g_pInterface ? g_pInterface->GetPad(index) : nullptr);
}

void Register_Sq(Squirrel::CTable& table) {
    using namespace My::Squirrel;
    CClass<CPad_Sq> pad;
    pad.Func(L"IsFree", &CPad_Sq::IsFree)
        .Func(L"IsPush", &CPad_Sq::IsPush)
        .Func(L"IsHold", &CPad_Sq::IsHold)
        .Func(L"IsPull", &CPad_Sq::IsPull)
        .Func(L"IsRepeat", &CPad_Sq::IsRepeat)
        .Clone();
    table.Bind(L"CPad", pad);

    CClass<CInterface_Sq> service;
    service.Func(L"GetPad", &CInterface_Sq::GetPad).Clone();
    table.Bind(L"CPadInterface", service);
}

}  // namespace My::DX::Input::Pad
