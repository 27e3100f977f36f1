// The SDL2 window behind Platform::IWindow, and what the SDL devices need to know of it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Utf8.h"
#include "platform/Window.h"

namespace Platform::Sdl {

class CWindow final : public IWindow {
public:
    CWindow(SDL_Window* window, std::wstring className, bool fullScreen);
    ~CWindow() override;

    bool SetText(std::wstring_view text) override;
    std::wstring Text() const override;
    bool Show(int showCommand) override;
    EShowState ShowState() const override;
    bool IsFullScreen() const override { return m_FullScreen; }
    bool GetWindowRect(SRect& rect) const override;
    bool GetClientRect(SRect& rect) const override;
    bool GetNormalRect(SRect& rect) const override;
    bool SetOuterSize(int width, int height) override;
    bool ValidateClient() override { return m_Handle != nullptr; }
    void* NativeHandle() const override { return m_Handle; }

    SDL_Window* Handle() const { return m_Handle; }
    const std::wstring& ClassName() const { return m_ClassName; }

    // Called (in order) right before the SDL window goes, so a renderer on it is destroyed first.
    int AddDestroyListener(std::function<void()> listener);
    void RemoveDestroyListener(int id);
    void NotifyDestroy();

private:
    SDL_Window* m_Handle;
    std::wstring m_ClassName;
    std::wstring m_Text;
    bool m_FullScreen;
    SRect m_NormalRect;
    struct SListener {
        int Id;
        std::function<void()> Call;
    };
    std::vector<SListener> m_Listeners;
    int m_NextListener = 1;
};

// SDL's text is UTF-8, converted by the program's one pair (platform/Utf8.h).
inline std::wstring FromUtf8(const char* text) {
    return Utf8ToWide(text ? text : "");
}
inline std::string ToUtf8(std::wstring_view text) {
    return WideToUtf8(text);
}

// SDL has one event filter, and it belongs to the window layer: it keeps the events that come in
// bursts out of the one-event-per-frame queue. The input backend sees every event first through
// this sink (to count the wheel and the taps), whichever of the two starts first.
using InputEventSink = void (*)(const SDL_Event& event);
void SetInputEventSink(InputEventSink sink);
// Installs the filter (once; the video start does it too).
void InstallEventFilter();

// Render events reach the devices through these (the devices register themselves).
class IRenderEventSink {
public:
    virtual void OnTargetsReset() = 0;
    virtual void OnDeviceReset() = 0;

protected:
    ~IRenderEventSink() = default;
};
void AddRenderEventSink(IRenderEventSink* sink);
void RemoveRenderEventSink(IRenderEventSink* sink);

// Starts SDL's video and event subsystems once (false when there is no video at all).
bool EnsureVideo();

}  // namespace Platform::Sdl
