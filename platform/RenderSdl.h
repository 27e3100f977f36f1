// The SDL2 backend of the rendering layer (platform/Render.h): the one reading of SDL that a
// test puts a double in place of.
#pragma once

struct SDL_Renderer;

namespace Platform::Sdl {

// Where a rendering device reads the size of the window it presents to, in pixels: by default
// SDL's renderer output size taken with the window as the render target (while a texture is the
// target SDL answers the texture's size instead).
class ISdlOutputSize {
public:
    virtual ~ISdlOutputSize() = default;
    // False when the size cannot be read.
    virtual bool Read(SDL_Renderer* renderer, int& width, int& height) = 0;
};
// Installs a size reading for the SDL devices (null restores SDL's). The caller keeps ownership.
void SetSdlOutputSize(ISdlOutputSize* source);

}  // namespace Platform::Sdl
