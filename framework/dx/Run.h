// The run of the program, from the application object's creation to its deletion. The game sits
// above the framework and is handed in as a set of functions, so the framework calls nothing of
// it by name; the executable's entry point puts the two together.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace My::DX {

class CInterface;

// What the run asks of the game, at the points the run fixes. An empty function is skipped (an
// empty Update counts as a frame that goes on).
struct SGame {
    std::function<void()> Start;   // after the start script: the game's records (best times)
    std::function<bool()> Update;  // one frame of the game; false ends the loop at once
    std::function<void()> Finish;  // after the loop: the game's teardown
    std::function<void()>
        Save;  // the game's saves: after Finish, and alone when the display is lost
};

// Asks the run to end as after a close: the frame loop stops at its next turn (before anything
// else), then the game's teardown and saves run. A message box that is open closes with its
// default answer (OK, or No), and no other opens. The scripts go on as after a quit. While a
// CStopGrace watches, they are interrupted only when one still runs a grace after the request,
// or when another request comes later (requests a tenth of a second apart or closer are one);
// with none watching, at once. Once interrupted, every script, the teardown's included, fails
// with "script interrupted" at its first step, until ClearQuitRequest. Safe in a signal
// handler, and as often as asked.
void RequestQuit();
// Forgets the requests made so far, and lets the scripts run again (the run does it when it ends).
void ClearQuitRequest();

// While one lives, stop requests get their grace (the run makes one over all it runs). One at a
// time: another made meanwhile does nothing.
class CStopGrace {
public:
    explicit CStopGrace(std::chrono::milliseconds grace = std::chrono::seconds(1));
    ~CStopGrace();
    CStopGrace(const CStopGrace&) = delete;
    CStopGrace& operator=(const CStopGrace&) = delete;

private:
    std::thread m_Watch;
};

// One turn of the frame loop: messages, input and sound; then, unless the window is hidden or
// minimised or the device cannot begin a frame, one frame of the game and the fade; then the
// pacing and the frame end. False when the loop ends: a quit request or message (before anything
// else), or the game's false answer (at once, with no pacing and no frame end).
bool RunFrame(CInterface& app, const SGame& game);
// After the loop: the game's teardown, then its saves.
void FinishRun(const SGame& game);

// Start-up, the loop and the shutdown, in their fixed order; answers the exit code (0). When the
// display goes away under the running program, the game's saves are written, a log line says
// so, and the process ends at once with 0, touching nothing of the display.
int Run(void* instance, void* previousInstance, const wchar_t* commandLine, int showCommand,
        const SGame& game);

}  // namespace My::DX
