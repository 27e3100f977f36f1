// The SDL2 rendering device: SDL's OpenGL renderer (OpenGL ES 2 as the second choice, never
// the software renderer, which misplaces rotated and mirrored texels, does not filter and
// cannot subtract). A windowed device draws into its window, which has the picture's size; a
// full-screen device draws into a render-target texture of the picture's size (the back buffer)
// and presenting copies it to the window without blending, scaled to fit with black bars. Which
// of the two a device does is fixed when it is made: the screen-mode switch makes a new device.
//
// A texture keeps the renderer's life token. When the renderer goes (device destroyed, its
// window destroyed, or SDL reporting that the device lost every texture) the token dies and
// the texture becomes an orphan: it draws nothing and frees nothing twice.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Render.h"
#include "platform/RenderSdl.h"
#include "platform/sdl/SdlWindow.h"

namespace Platform::Sdl {
namespace {

struct SLife {
    bool Alive = true;
};

class CTexture final : public ITexture {
public:
    CTexture(SDL_Texture* texture, int w, int h, std::shared_ptr<SLife> life)
        : m_Texture(texture), m_Width(w), m_Height(h), m_Life(std::move(life)) {}
    ~CTexture() override {
        if (m_Life->Alive && m_Texture) SDL_DestroyTexture(m_Texture);
    }
    int Width() const override { return m_Width; }
    int Height() const override { return m_Height; }
    bool Update(const ARGB* pixels) override {
        if (!m_Life->Alive || !pixels) return false;
        return SDL_UpdateTexture(m_Texture, nullptr, pixels, m_Width * 4) == 0;
    }
    bool IsOrphaned() const override { return !m_Life->Alive; }

    SDL_Texture* Handle() const { return m_Life->Alive ? m_Texture : nullptr; }
    const SLife* Life() const { return m_Life.get(); }

private:
    SDL_Texture* m_Texture;
    int m_Width, m_Height;
    std::shared_ptr<SLife> m_Life;
};

SDL_BlendMode SubtractBlend() {
    // Colour and alpha alike: the GL renderer refuses a mode whose two operations differ.
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE,
                                      SDL_BLENDOPERATION_REV_SUBTRACT, SDL_BLENDFACTOR_SRC_ALPHA,
                                      SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_REV_SUBTRACT);
}

SDL_BlendMode ToSdl(EBlend blend) {
    switch (blend) {
        case EBlend::Add:
            return SDL_BLENDMODE_ADD;
        case EBlend::Subtract:
            return SubtractBlend();
        default:
            return SDL_BLENDMODE_BLEND;
    }
}

class CSdlOutputSize final : public ISdlOutputSize {
public:
    bool Read(SDL_Renderer* renderer, int& width, int& height) override {
        SDL_Texture* target = SDL_GetRenderTarget(renderer);
        if (target) SDL_SetRenderTarget(renderer, nullptr);
        const bool read = SDL_GetRendererOutputSize(renderer, &width, &height) == 0;
        if (target) SDL_SetRenderTarget(renderer, target);
        return read && width > 0 && height > 0;
    }
};

ISdlOutputSize* g_OutputSize = nullptr;

bool ReadOutputSize(SDL_Renderer* renderer, int& width, int& height) {
    static CSdlOutputSize real;
    return (g_OutputSize ? *g_OutputSize : real).Read(renderer, width, height);
}

int FindDriver(const char* name) {
    const int count = SDL_GetNumRenderDrivers();
    for (int i = 0; i < count; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcmp(info.name, name) == 0) return i;
    }
    return -1;
}

class CDevice final : public IRenderDevice, private IRenderEventSink {
public:
    CDevice(CWindow* window, SDL_Renderer* renderer, SDL_Texture* backBuffer, int w, int h,
            bool windowed)
        : m_Window(window),
          m_Renderer(renderer),
          m_BackBuffer(backBuffer),
          m_Width(w),
          m_Height(h),
          m_Life(std::make_shared<SLife>()),
          m_Direct(windowed),
          m_OutputWidth(w),
          m_OutputHeight(h) {
        m_Listener = m_Window->AddDestroyListener([this] {
            Drop();
            m_Window = nullptr;
        });
        AddRenderEventSink(this);
        SDL_SetRenderTarget(m_Renderer, FrameTarget());
    }

    ~CDevice() override {
        RemoveRenderEventSink(this);
        if (m_Window) m_Window->RemoveDestroyListener(m_Listener);
        Drop();
    }

    int BackBufferWidth() const override { return m_Width; }
    int BackBufferHeight() const override { return m_Height; }

    std::unique_ptr<ITexture> CreateTexture(int width, int height, const ARGB* pixels,
                                            EFilter filter) override {
        if (!m_Renderer || width <= 0 || height <= 0) return nullptr;
        SDL_Texture* t = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, width, height);
        if (!t) return nullptr;
        SDL_SetTextureScaleMode(
            t, filter == EFilter::Linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        if (pixels) {
            SDL_UpdateTexture(t, nullptr, pixels, width * 4);
        } else {
            std::vector<ARGB> zero(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
            SDL_UpdateTexture(t, nullptr, zero.data(), width * 4);
        }
        return std::make_unique<CTexture>(t, width, height, m_Life);
    }

    bool Clear(ARGB color) override {
        m_Quads.clear();
        if (!Usable()) return false;
        SDL_SetRenderTarget(m_Renderer, FrameTarget());
        SDL_SetRenderDrawBlendMode(m_Renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(m_Renderer, (color >> 16) & 255, (color >> 8) & 255, color & 255,
                               color >> 24);
        return SDL_RenderClear(m_Renderer) == 0;
    }

    bool BeginScene() override {
        if (!Usable() || m_InScene) return false;
        m_InScene = true;
        return true;
    }

    bool EndScene() override {
        if (!m_InScene) {
            m_Quads.clear();
            return false;
        }
        m_InScene = false;
        if (!Usable()) {
            m_Quads.clear();
            return false;
        }
        DrawScene();
        return true;
    }

    EPresentResult Present() override {
        if (m_DriverError || !m_Renderer) return EPresentResult::DriverError;
        if (m_Lost) return EPresentResult::DeviceLost;
        if (m_Direct) {
            SDL_RenderPresent(m_Renderer);
            return EPresentResult::Ok;
        }
        SDL_SetRenderTarget(m_Renderer, nullptr);
        SDL_SetRenderDrawBlendMode(m_Renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(m_Renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_Renderer);
        // One reading a frame, with the window as the target; a size that cannot be read keeps
        // the last one.
        int ow = 0, oh = 0;
        if (ReadOutputSize(m_Renderer, ow, oh)) {
            m_OutputWidth = ow;
            m_OutputHeight = oh;
        }
        ow = m_OutputWidth;
        oh = m_OutputHeight;
        SDL_Rect dst{0, 0, m_Width, m_Height};
        if (ow != m_Width || oh != m_Height) {
            // Fit the picture, keeping its shape; the rest stays black.
            if (static_cast<long long>(ow) * m_Height <= static_cast<long long>(oh) * m_Width) {
                dst.w = ow;
                dst.h = static_cast<int>(static_cast<long long>(ow) * m_Height / m_Width);
            } else {
                dst.h = oh;
                dst.w = static_cast<int>(static_cast<long long>(oh) * m_Width / m_Height);
            }
            dst.x = (ow - dst.w) / 2;
            dst.y = (oh - dst.h) / 2;
        }
        SDL_SetTextureScaleMode(m_BackBuffer, dst.w == m_Width && dst.h == m_Height
                                                  ? SDL_ScaleModeNearest
                                                  : SDL_ScaleModeLinear);
        const int copied = SDL_RenderCopy(m_Renderer, m_BackBuffer, nullptr, &dst);
        SDL_RenderPresent(m_Renderer);
        SDL_SetRenderTarget(m_Renderer, m_BackBuffer);
        return copied == 0 ? EPresentResult::Ok : EPresentResult::Failed;
    }

    ECooperativeLevel TestCooperativeLevel() override {
        if (m_DriverError || !m_Renderer) return ECooperativeLevel::DriverError;
        return m_Lost ? ECooperativeLevel::DeviceNotReset : ECooperativeLevel::Ok;
    }

    bool Reset() override {
        if (m_DriverError || !m_Renderer) return false;
        m_Lost = false;
        m_Quads.clear();
        SDL_SetRenderTarget(m_Renderer, FrameTarget());
        return true;
    }

    void DrawQuad(const SVertex (&vertices)[4], ITexture* texture, EBlend blend,
                  float depth) override {
        if (!Usable()) return;
        SDL_Texture* handle = nullptr;
        if (texture) {
            auto* t = static_cast<CTexture*>(texture);
            // A texture of another renderer, or an orphan, draws nothing.
            if (t->Life() != m_Life.get() || !t->Handle()) return;
            handle = t->Handle();
        }
        SQuad q;
        std::memcpy(q.Vertices, vertices, sizeof q.Vertices);
        q.Texture = handle;
        q.Blend = blend;
        q.Depth = depth;
        m_Quads.push_back(q);
    }

    int MaxTextureExtent() const override {
        // The renderer's own limit; 0 there means it states none.
        SDL_RendererInfo info;
        if (!m_Renderer || SDL_GetRendererInfo(m_Renderer, &info) != 0) return 0;
        int most = 8192;
        if (info.max_texture_width > 0) most = std::min(most, info.max_texture_width);
        if (info.max_texture_height > 0) most = std::min(most, info.max_texture_height);
        return most;
    }

    bool ReadBackBuffer(ARGB* pixels) override {
        if (!Usable() || !pixels) return false;
        SDL_SetRenderTarget(m_Renderer, FrameTarget());
        return SDL_RenderReadPixels(m_Renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels,
                                    m_Width * 4) == 0;
    }

    // Names the renderer in use (for the start-up log of the caller).
    const char* DriverName() const {
        static SDL_RendererInfo info;
        return m_Renderer && SDL_GetRendererInfo(m_Renderer, &info) == 0 ? info.name : "";
    }

private:
    struct SQuad {
        SVertex Vertices[4];
        SDL_Texture* Texture;
        EBlend Blend;
        float Depth;
    };

    bool Usable() const { return m_Renderer && !m_Lost && !m_DriverError; }
    // Where every frame is drawn: the window itself, or the back buffer (null is the window).
    SDL_Texture* FrameTarget() const { return m_Direct ? nullptr : m_BackBuffer; }

    void DrawScene() {
        // Farthest first, equal depths in call order. The order is sorted rather than the quads
        // themselves (a quad is about a hundred bytes), and std::sort with the call index as the
        // tie-break keeps it stable without the buffer a stable sort allocates every frame; the
        // vectors keep their capacity from frame to frame.
        m_Order.resize(m_Quads.size());
        for (size_t k = 0; k < m_Order.size(); ++k) m_Order[k] = static_cast<std::uint32_t>(k);
        std::sort(m_Order.begin(), m_Order.end(), [this](std::uint32_t a, std::uint32_t b) {
            const float da = m_Quads[a].Depth, db = m_Quads[b].Depth;
            return da > db || (!(db > da) && a < b);
        });
        SDL_SetRenderTarget(m_Renderer, FrameTarget());
        std::vector<SDL_Vertex>& vertices = m_Vertices;
        std::vector<int>& indices = m_Indices;
        size_t i = 0;
        while (i < m_Order.size()) {
            // One call per run of neighbours with the same texture and blend.
            const SDL_Texture* texture = m_Quads[m_Order[i]].Texture;
            const EBlend blend = m_Quads[m_Order[i]].Blend;
            vertices.clear();
            indices.clear();
            for (; i < m_Order.size() && m_Quads[m_Order[i]].Texture == texture &&
                   m_Quads[m_Order[i]].Blend == blend;
                 ++i) {
                const int base = static_cast<int>(vertices.size());
                for (const SVertex& v : m_Quads[m_Order[i]].Vertices) {
                    SDL_Vertex s;
                    s.position = SDL_FPoint{v.X, v.Y};
                    s.color = SDL_Color{
                        static_cast<Uint8>(v.Color >> 16), static_cast<Uint8>(v.Color >> 8),
                        static_cast<Uint8>(v.Color), static_cast<Uint8>(v.Color >> 24)};
                    s.tex_coord = SDL_FPoint{v.U, v.V};
                    vertices.push_back(s);
                }
                for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
            }
            auto* t = const_cast<SDL_Texture*>(texture);
            if (t)
                SDL_SetTextureBlendMode(t, ToSdl(blend));
            else
                SDL_SetRenderDrawBlendMode(m_Renderer, ToSdl(blend));
            SDL_RenderGeometry(m_Renderer, t, vertices.data(), static_cast<int>(vertices.size()),
                               indices.data(), static_cast<int>(indices.size()));
        }
        m_Quads.clear();
    }

    void OnTargetsReset() override {
        // The back buffer's content is gone; the device may be reset.
        if (m_Renderer) m_Lost = true;
    }

    void OnDeviceReset() override {
        // Every texture is gone: only making the device again helps.
        if (!m_Renderer) return;
        m_DriverError = true;
        m_Life->Alive = false;
    }

    void Drop() {
        m_Life->Alive = false;
        m_Quads.clear();
        if (m_Renderer) {
            // Destroying the renderer frees every texture made on it, the back buffer included.
            SDL_DestroyRenderer(m_Renderer);
            m_Renderer = nullptr;
            m_BackBuffer = nullptr;
        }
    }

    CWindow* m_Window;
    int m_Listener = 0;
    SDL_Renderer* m_Renderer;
    SDL_Texture* m_BackBuffer;
    int m_Width, m_Height;
    std::shared_ptr<SLife> m_Life;
    std::vector<SQuad> m_Quads;
    std::vector<std::uint32_t> m_Order;  // the scene's drawing order, indices into m_Quads
    std::vector<SDL_Vertex> m_Vertices;  // one run of the scene, handed to the renderer
    std::vector<int> m_Indices;
    bool m_InScene = false;
    // Windowed: drawn into the window, whose client area is the picture's size. Drawing into the
    // back buffer and copying it costs a full-screen pass more every frame, which a software
    // renderer feels; the back buffer is needed only to fit the picture into the full screen.
    const bool m_Direct;
    int m_OutputWidth, m_OutputHeight;  // the window's size at the last present
    bool m_Lost = false;
    bool m_DriverError = false;
};

}  // namespace

void SetSdlOutputSize(ISdlOutputSize* source) {
    g_OutputSize = source;
}

std::unique_ptr<IRenderDevice> CreateRenderDevice(CWindow* window, bool windowed, int width,
                                                  int height, EDeviceKind kind) {
    // The original device kinds, best first, onto the renderers that draw sprites correctly.
    const char* driver = nullptr;
    switch (kind) {
        case EDeviceKind::HardwareVertexProcessing:
            driver = "opengl";
            break;
        case EDeviceKind::SoftwareVertexProcessing:
            driver = "opengles2";
            break;
        default:
            return nullptr;  // no reference device here
    }
    if (!window || !window->Handle() || width <= 0 || height <= 0) return nullptr;
    if (SDL_GetRenderer(window->Handle())) return nullptr;  // one device per window
    const int index = FindDriver(driver);
    if (index < 0) return nullptr;
    SDL_Renderer* renderer = SDL_CreateRenderer(
        window->Handle(), index, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) return nullptr;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) ||
        SDL_strcmp(info.name, driver) != 0) {
        SDL_DestroyRenderer(renderer);
        return nullptr;
    }
    SDL_Texture* back = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_TARGET, width, height);
    if (!back) {
        SDL_DestroyRenderer(renderer);
        return nullptr;
    }
    SDL_SetTextureBlendMode(back, SDL_BLENDMODE_NONE);
    return std::make_unique<CDevice>(window, renderer, back, width, height, windowed);
}

}  // namespace Platform::Sdl
