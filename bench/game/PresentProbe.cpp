// Preloaded into an unchanged program (LD_PRELOAD): appends the CLOCK_REALTIME time in
// nanoseconds of each of the first few SDL_RenderPresent returns, one per line, to the file
// named by QV_PRESENT_LOG. The start-up benchmark reads when a given frame reached the screen.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int kLoggedPresents = 8;
int g_Presents = 0;

void Note() {
    const char* path = std::getenv("QV_PRESENT_LOG");
    if (!path || g_Presents >= kLoggedPresents) return;
    ++g_Presents;
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%lld\n",
                                static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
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
