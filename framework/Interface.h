// The abstract application object.
//
// The program has exactly one application object, created by the entry point and reached
// everywhere through `My::g_pApplication`. The base does nothing on its own: the derived
// application (`My::DX::CInterface`) creates and releases the services and registers their
// script classes. The script host's `My::Register_Sq` ends by calling `Register_Sq` on it.
#pragma once

namespace My {

class CInterface {
public:
    CInterface() = default;
    CInterface(const CInterface&) = delete;
    CInterface& operator=(const CInterface&) = delete;

    // Calls this class's own Release (not the override: a derived part is already gone here).
    virtual ~CInterface() { CInterface::Release(); }

    // Creates what the application needs; false when it cannot run.
    virtual bool Init() { return true; }
    // Releases what Init created; must be safe when Init failed half-way or never ran.
    virtual void Release() {}
    // Registers the application's own script classes into the host's binding machine.
    virtual void Register_Sq() {}
};

// The one application object: set right after it is constructed, null before that and after
// it is deleted. Defined in the framework library (framework/Interface.cpp).
extern CInterface* g_pApplication;

}  // namespace My
