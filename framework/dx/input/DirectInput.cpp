// The DirectInput service.
#include "framework/dx/input/DirectInput.h"

#include "platform/InputSdl.h"

namespace My::DX::Input::DirectInput {

using namespace Platform::Input;

CInterface* g_pInterface = nullptr;

CInterface::CInterface(WindowHandle window, Mouse::ClientOriginFn clientOrigin) {
    ISystem& platform = Platform::Input::System();
    // A success code that comes with no object counts as a failure too. Nothing else exists yet,
    // so there are no services to release before the throw.
    if (Failed(platform.DirectInput8Create(DIRECTINPUT_VERSION, m_pInput)) || !m_pInput) {
        m_pInput.reset();
        throw L"DirectInput生成失敗";
    }
    try {
        m_pJoystick = std::make_unique<Joystick::CInterface>(m_pInput.get());
        Joystick::g_pInterface = m_pJoystick.get();
        m_pJoystick->Enumerate(window);

        m_pKeyboard = std::make_unique<Keyboard::CInterface>(window, m_pInput.get());
        Keyboard::g_pInterface = m_pKeyboard.get();

        m_pMouse = std::make_unique<Mouse::CInterface>(window, m_pInput.get(), platform,
                                                       std::move(clientOrigin));
        Mouse::g_pInterface = m_pMouse.get();

        m_pPad = std::make_unique<Pad::CInterface>();
        Pad::g_pInterface = m_pPad.get();
    } catch (...) {
        // The destructor will not run: leave no service or singleton behind.
        ReleaseServices();
        throw;
    }
}

CInterface::~CInterface() {
    ReleaseServices();
}

// Also runs after a partly finished constructor, where resetting an empty pointer does nothing.
// The input object goes last because the joystick, keyboard and mouse services were built on a raw
// pointer to it.
void CInterface::ReleaseServices() {
    m_pJoystick.reset();
    Joystick::g_pInterface = nullptr;
    m_pKeyboard.reset();
    Keyboard::g_pInterface = nullptr;
    m_pMouse.reset();
    Mouse::g_pInterface = nullptr;
    m_pPad.reset();
    Pad::g_pInterface = nullptr;
    m_pInput.reset();
}

void CInterface::Update() {
    // The joystick update also polls the shared input object, so that poll comes before the other
    // three services update.
    if (m_pJoystick) m_pJoystick->Update();
    if (m_pKeyboard) m_pKeyboard->Update();
    if (m_pMouse) m_pMouse->Update();
    if (m_pPad) m_pPad->Update();
}

}  // namespace My::DX::Input::DirectInput
