// The save folder's files: read with a bound, so that a huge or foreign file costs no more than
// a well-formed one, and written whole so that a crash or a full disk during a save leaves the
// old file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace GameManager::SaveFile {

// The words and decimal numbers of a save file, scanned as the standard streams scan them in the
// classic locale (the files are written in it, whatever the program's locale): blanks are
// skipped before each, and after one read fails every later one fails too.
class CText {
public:
    // Far more than a well-formed file holds: the best times take 240 bytes, the settings 40.
    static constexpr size_t ReadLimit = 64 * 1024;

    // Reads at most ReadLimit bytes of the file; nothing reads from a file that cannot be
    // opened. A longer file reads as if it were malformed at the limit: a word or number that
    // reaches it does not read, nor anything after it.
    explicit CText(const std::wstring& path);

    // The next run of non-blank characters.
    bool Word(std::string& word);
    // The next number: an optional sign and decimal digits, as far as they go, within the
    // signed 32-bit range.
    bool Integer(std::int32_t& value);

private:
    // Skips blanks; false (and failed) at the end of what was read.
    bool SkipBlanks();
    // True when a word that ran to `end` stops there: the file ended, rather than the read.
    bool EndsWithin(size_t end) const { return end < m_Text.size() || !m_Cut; }
    bool Fail() {
        m_Failed = true;
        return false;
    }

    std::string m_Text;
    size_t m_Pos = 0;
    bool m_Cut = false;  // the file goes on past m_Text
    bool m_Failed = false;
};

// Makes the folder when `My::FileEnumerate` finds nothing under its name; a failure is left to
// the write that follows.
void EnsureFolder(const std::wstring& folder);
// Saves the bytes as the file's whole content through the file layer: a temporary file renamed
// over the target where the folder allows it, else in place. False when it cannot be saved.
bool WriteWhole(const std::wstring& path, std::string_view bytes);

}  // namespace GameManager::SaveFile
