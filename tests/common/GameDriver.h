// A headless run of the whole game for tests: the real frame loop's turn (device updates, the
// game's frame, the fade, the frame-rate key and pacing, the frame end) over the platform's test
// doubles, on a copy of a fixture folder that becomes the current directory.
//
// A fixture folder holds what the game's folder would: data/squirrel/init.nut and stageload.nut,
// data/dat/<name>_<n>/map.dat and maketable.dat, and save/ when a test starts with saves. Keys
// are given per frame as key codes (platform/InputKeys.h) and go through the real keyboard and
// pad services. Randomness is seeded, so a run repeats exactly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "framework/Log.h"
#include "game/Camera.h"
#include "game/GameManager.h"

namespace Platform::Fake {
class CSystem;
class CFakeSystem;
class CFakeAudio;
}  // namespace Platform::Fake

namespace TestCommon {

// One text the game drew in a frame, as it reached the device.
struct SDrawnText {
    std::wstring Font;  // "" , "title" or "time" for the start fonts, else the face name
    std::wstring Text;
    float X = 0, Y = 0;
    std::uint32_t Color = 0;  // ARGB
};

// How often `text` (a log, say) holds `part`, overlaps counted.
size_t Count(const std::wstring& text, const std::wstring& part);

class CGameDriver {
public:
    // Copies the fixture folder into a fresh working folder and makes that the current directory.
    explicit CGameDriver(const std::filesystem::path& fixture, unsigned seed = 1);
    // Finishes the run if the test did not, then leaves and removes the working folder.
    ~CGameDriver();
    CGameDriver(const CGameDriver&) = delete;
    CGameDriver& operator=(const CGameDriver&) = delete;

    // Before Start: puts a file into the working folder (relative path).
    void WriteFile(const std::string& path, const std::string& bytes);
    void RemoveFile(const std::string& path);
    // The services, the start fonts, init.nut (when the fixture has one) and the best times,
    // as the entry point makes them.
    void Start();

    // One loop turn with exactly these keys down. False when the game's frame answered false
    // (the quit) or the loop would have ended.
    bool Frame(std::initializer_list<int> keys = {});
    // Frames with the same keys; stops early (false) when the run ends.
    bool Frames(int count, std::initializer_list<int> keys = {});
    // A key pressed for one frame and released for one.
    bool Tap(int key);
    // Frames without keys until the scene is `scene` (true) or `limit` frames passed (false).
    bool RunUntilScene(int scene, int limit = 600);

    // The final teardown and the best-time save, as the entry point does after its loop. Once.
    void Finish();

    // Compiles and runs code in the live script machine; answers what it printed, and after a
    // failure "<error: ...>".
    std::wstring Eval(const std::wstring& code);

    GameManager::SFlow& Flow() const { return GameManager::Flow(); }
    GameObject::CPlayer* Player() const { return GameManager::CurrentPlayer(); }
    const My::SPoint2D<float>& EasedCamera() const { return Camera::EasedPos; }
    const My::SPoint2D<float>& ViewCamera() const { return Camera::ViewPos; }
    int Clock() const { return GameManager::CBestTime::Clock; }
    int TargetFrameRate() const;
    // Everything logged since the driver was made (or the last ClearLog).
    std::wstring Log() const { return m_Log.Text(); }
    void ClearLog() { m_Log.Clear(); }
    // The texts drawn in the last frame, in the order they reached the device.
    const std::vector<SDrawnText>& Texts() const { return m_Texts; }
    // The text of the last frame's draw of `font` that starts with `prefix`, or "".
    std::wstring FindText(const std::wstring& font, const std::wstring& prefix) const;

    // Files of the working folder.
    bool Exists(const std::string& path) const;
    std::string ReadFile(const std::string& path) const;
    const std::filesystem::path& Folder() const { return m_Folder; }

    Platform::Fake::CSystem& System();
    Platform::Fake::CFakeAudio& Audio();
    Platform::Fake::CFakeSystem& Input();

private:
    struct SDoubles;
    std::unique_ptr<SDoubles> m_Doubles;
    std::filesystem::path m_Previous;
    std::filesystem::path m_Folder;
    My::Log::CCapture m_Log;
    std::vector<SDrawnText> m_Texts;
    bool m_Started = false;
    bool m_Finished = false;
    bool m_Ended = false;
};

}  // namespace TestCommon
