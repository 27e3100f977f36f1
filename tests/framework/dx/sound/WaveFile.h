// Writes the WAVE files the sound tests read, including the broken ones.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace SoundTest {

// Describes one WAVE file for MakeWave; the defaults give mono 16-bit PCM. The optional sizes
// change only what a header declares, while the bytes behind it are still written in full, so the
// two can disagree.
struct SWaveLayout {
    std::uint16_t Tag = 1;
    std::uint16_t Channels = 1;
    std::uint32_t Rate = 8000;
    std::uint16_t Bits = 16;
    std::optional<std::uint16_t> BlockAlign;  // default: channels * bits / 8
    std::optional<std::uint32_t> AvgBytes;    // default: rate * block align
    std::uint32_t FmtSize = 16;               // 14, 16, 18 or 18 + extra
    std::vector<std::uint8_t> Extra;          // written behind the extra-size field (non-PCM)
    bool ListBeforeData = false;              // an odd-sized LIST chunk between "fmt " and "data"
    std::optional<std::uint32_t> ListSize;    // its declared size (to make a broken one)
    std::vector<std::uint8_t> Data;
    std::optional<std::uint32_t> DataSize;  // declared, default Data.size()
    std::optional<std::uint32_t> RiffSize;  // declared, default the true size
    const char* RiffId = "RIFF";
    const char* FormType = "WAVE";
};

// Low byte first, as RIFF needs: 8000 (0x1F40) becomes 40 1F 00 00.
inline void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Copies exactly four bytes without a terminator, so `id` must hold at least four characters.
inline void PutId(std::vector<std::uint8_t>& b, const char* id) {
    b.insert(b.end(), id, id + 4);
}

// The body is built first because the RIFF size is its length: it counts the form type and the
// chunks, but not the eight bytes of RIFF id and size.
inline std::vector<std::uint8_t> MakeWave(const SWaveLayout& s) {
    std::vector<std::uint8_t> body;
    PutId(body, s.FormType);
    PutId(body, "fmt ");
    Put32(body, s.FmtSize);
    std::vector<std::uint8_t> fmt;
    std::uint16_t align =
        s.BlockAlign ? *s.BlockAlign : static_cast<std::uint16_t>(s.Channels * s.Bits / 8);
    Put16(fmt, s.Tag);
    Put16(fmt, s.Channels);
    Put32(fmt, s.Rate);
    Put32(fmt, s.AvgBytes ? *s.AvgBytes : s.Rate * align);
    Put16(fmt, align);
    Put16(fmt, s.Bits);
    if (s.FmtSize >= 18) Put16(fmt, static_cast<std::uint16_t>(s.Extra.size()));
    fmt.insert(fmt.end(), s.Extra.begin(), s.Extra.end());
    // Forces the block to its declared size: 14 cuts off Bits, and a size beyond the fields and
    // Extra is filled with zeros.
    fmt.resize(s.FmtSize, 0);
    body.insert(body.end(), fmt.begin(), fmt.end());
    // Chunks start at even offsets; the pad byte is not counted in FmtSize.
    if (s.FmtSize & 1) body.push_back(0);
    if (s.ListBeforeData) {
        PutId(body, "LIST");
        // 9 is the four bytes of "INFO" plus five letters, without the pad byte.
        Put32(body, s.ListSize ? *s.ListSize : 9);
        PutId(body, "INFO");
        const char text[] = "abcde";
        body.insert(body.end(), text, text + 5);
        body.push_back(0);  // pad byte of the odd size
    }
    PutId(body, "data");
    Put32(body, s.DataSize ? *s.DataSize : static_cast<std::uint32_t>(s.Data.size()));
    body.insert(body.end(), s.Data.begin(), s.Data.end());

    std::vector<std::uint8_t> file;
    PutId(file, s.RiffId);
    Put32(file, s.RiffSize ? *s.RiffSize : static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Creates the parent folders first. If the file can't be opened it returns silently, and the
// caller is not told.
inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Adding i / 251 keeps the pattern from repeating every 256 bytes: v[0] is 0 but v[256] is 1.
inline std::vector<std::uint8_t> Ramp(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return v;
}

// A temporary folder made the current directory for the test's life.
class CTempDir {
public:
    // mkdtemp fills in the X's inside `tmpl` itself. The old directory is saved before the switch;
    // it is process-wide, so nested objects must end in reverse order.
    CTempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qvsoundXXXXXX").string();
        m_Path = mkdtemp(tmpl.data());
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(m_Path);
    }
    // Leaves the folder before deleting it; `ec` takes a failed removal, which would otherwise
    // throw from the destructor.
    ~CTempDir() {
        std::filesystem::current_path(m_Previous);
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    const std::filesystem::path& Path() const { return m_Path; }
    // Only builds the path; WriteFile creates the folders.
    std::filesystem::path Sound(const std::string& file) const {
        return m_Path / "data" / "sound" / file;
    }

private:
    std::filesystem::path m_Path;
    std::filesystem::path m_Previous;
};

}  // namespace SoundTest
