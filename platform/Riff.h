// Reading RIFF files chunk by chunk: the stand-in for the multimedia file functions the WAVE reader
// was written against (open buffered, descend into a chunk or search a parent for one, ascend out
// of it, seek, read).
//
// Sizes in a file are not trusted: a chunk is cut to what its parent and the file hold, and a
// search stops at a chunk whose size runs past its parent, so no header can make a reader loop or
// read beyond the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/File.h"

namespace Platform::Riff {

constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}
constexpr std::uint32_t kRiff = FourCC('R', 'I', 'F', 'F');
constexpr std::uint32_t kList = FourCC('L', 'I', 'S', 'T');

struct SChunkInfo {
    std::uint32_t ckid = 0;
    std::uint32_t cksize = 0;   // after cutting to the parent and the file
    std::uint32_t fccType = 0;  // form or list type of "RIFF" and "LIST" chunks
    std::uint64_t dwDataOffset =
        0;  // first byte after the size field (the form type for RIFF/LIST)
};

enum class ESeek { Begin, Current };

class CFile {
public:
    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Through the file layer: false for a missing file or anything but a regular file.
    bool Open(const std::wstring& path);
    // Takes a stream already opened (null: false).
    bool Open(std::unique_ptr<IReadStream> stream);
    void Close();
    bool IsOpen() const { return m_pFile != nullptr; }

    std::uint64_t Size() const { return m_Size; }
    std::uint64_t Tell() const { return m_Pos; }
    // Fails (and stays put) for a target before the start or past the end of the file.
    bool Seek(std::int64_t offset, ESeek origin);
    // Up to size bytes, fewer at the end of the file.
    std::size_t Read(void* destination, std::size_t size);

    // find false: enter the chunk that starts at the current position. find true: from the current
    // position, search the parent (the whole file when null) for a chunk of identifier ck->ckid,
    // skipping the others. On success the position is at the chunk's data (past the form type for
    // "RIFF" and "LIST").
    bool Descend(SChunkInfo* ck, const SChunkInfo* parent, bool find);
    // Moves past the end of the chunk's data and its pad byte.
    bool Ascend(const SChunkInfo& ck);

private:
    std::unique_ptr<IReadStream> m_pFile;
    std::uint64_t m_Size = 0;
    std::uint64_t m_Pos = 0;
};

}  // namespace Platform::Riff
