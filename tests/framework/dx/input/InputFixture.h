// The DirectInput service built over the scripted input double, with the log captured.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "framework/Log.h"
#include "framework/dx/input/DirectInput.h"
#include "platform/InputKeys.h"
#include "platform/fake/FakeInput.h"

namespace QvInputTest {

namespace DI = My::DX::Input;
namespace PI = Platform::Input;

inline PI::WindowHandle const kWindow = reinterpret_cast<PI::WindowHandle>(0x1234);

class InputTest : public ::testing::Test {
protected:
    // Builds the service; the test scripts the double before.
    DI::DirectInput::CInterface& Start(DI::Mouse::ClientOriginFn origin = {}) {
        m_pInput = std::make_unique<DI::DirectInput::CInterface>(kWindow, std::move(origin));
        return *m_pInput;
    }
    void Stop() { m_pInput.reset(); }
    // One frame of device updates.
    void Frame() { m_pInput->Update(); }

    DI::Keyboard::CInterface& Keyboard() { return *DI::Keyboard::g_pInterface; }
    DI::Mouse::CInterface& Mouse() { return *DI::Mouse::g_pInterface; }
    DI::Joystick::CInterface& Joysticks() { return *DI::Joystick::g_pInterface; }
    DI::Pad::CPad& Pad() { return *DI::Pad::g_pInterface->GetPad(0); }

    // Installed for the test's whole life, the service made last and released first.
    struct SInstalled {
        explicit SInstalled(PI::ISystem& system) { PI::SetSystem(&system); }
        ~SInstalled() { PI::SetSystem(nullptr); }
    };
    Platform::Fake::CFakeSystem System;
    SInstalled m_Installed{System};
    My::Log::CCapture Log;
    std::unique_ptr<DI::DirectInput::CInterface> m_pInput;
};

}  // namespace QvInputTest
