// Preloaded into an unchanged program (LD_PRELOAD): for each of its first 32 presents,
// appends to the file named by QV_PRESENT_LOG a line with the CLOCK_REALTIME time in nanoseconds
// of the SDL_RenderPresent return and the number of glyphs the font library rendered since the
// previous present. Glyphs are rendered when text is first drawn, so the first line with glyphs
// is the first frame that showed text (the game's title).
#include <SDL.h>
#include <SDL_ttf.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int kLoggedPresents = 32;
int g_Presents = 0;
int g_Glyphs = 0;  // rendered since the last present

void Note() {
    const char* path = std::getenv("QV_PRESENT_LOG");
    if (!path || g_Presents >= kLoggedPresents) return;
    ++g_Presents;
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    char line[48];
    const int n =
        std::snprintf(line, sizeof line, "%lld %d\n",
                      static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec, g_Glyphs);
    g_Glyphs = 0;
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (write(fd, line, static_cast<size_t>(n)) != n) {}
    close(fd);
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static const Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    if (real) real(renderer);
    Note();
}

extern "C" SDL_Surface* TTF_RenderGlyph32_Blended(TTF_Font* font, Uint32 ch, SDL_Color fg) {
    using Render = SDL_Surface* (*)(TTF_Font*, Uint32, SDL_Color);
    static const Render real =
        reinterpret_cast<Render>(dlsym(RTLD_NEXT, "TTF_RenderGlyph32_Blended"));
    ++g_Glyphs;
    return real ? real(font, ch, fg) : nullptr;
}
