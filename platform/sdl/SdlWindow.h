// The SDL2 window behind Platform::IWindow, and what the SDL devices need to know of it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// UTF-8 conversions of the platform layer (it cannot use the framework's).
std::wstring FromUtf8(const char* text);
std::string ToUtf8(std::wstring_view text);
// Appends c's UTF-8 bytes (one to four, by its size); callers decide first what to do with
// characters that are no code point.
void AppendUtf8(std::string& out, std::uint32_t c);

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
