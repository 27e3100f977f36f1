/*
 * Walks the nested chunks of a RIFF file over a read stream. CFile keeps the file's size and
 * current position; Seek and Read hold to both, and Descend and Ascend move only through those
 * two. A caller descends into a chunk, passes the filled SChunkInfo as the parent for searches
 * inside it, and ascends to reach the next sibling.
 */
#include "platform/Riff.h"

namespace Platform::Riff {
namespace {

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: 24 00 00 00
// (hex) gives 36.
std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

CFile::~CFile() {
    Close();
}

bool CFile::Open(const std::wstring& path) {
    return Open(Files().OpenRead(path));
}

bool CFile::Open(std::unique_ptr<IReadStream> stream) {
    // The old file goes first, so a refused stream leaves the object closed rather than on the
    // previous file.
    Close();
    if (!stream || !stream->Seek(0)) return false;
    m_Size = stream->Size();
    m_Pos = 0;
    m_pFile = std::move(stream);
    return true;
}

void CFile::Close() {
    m_pFile.reset();
    m_Size = 0;
    m_Pos = 0;
}

bool CFile::Seek(std::int64_t offset, ESeek origin) {
    if (!m_pFile) return false;
    std::int64_t base = origin == ESeek::Begin ? 0 : static_cast<std::int64_t>(m_Pos);
    if ((offset < 0 && -offset > base) ||
        (offset > 0 && static_cast<std::uint64_t>(offset) > m_Size - base))
        return false;
    std::uint64_t target = static_cast<std::uint64_t>(base + offset);
    if (!m_pFile->Seek(target)) return false;
    // Moves only after the stream has moved, which keeps m_Pos in step with it when a seek fails.
    m_Pos = target;
    return true;
}

std::size_t CFile::Read(void* destination, std::size_t size) {
    if (!m_pFile || !destination || size == 0) return 0;
    if (size > m_Size - m_Pos) size = static_cast<std::size_t>(m_Size - m_Pos);
    std::size_t n = m_pFile->Read(destination, size);
    // Counts what the stream delivered, not what was asked for, so a short read keeps the position
    // true.
    m_Pos += n;
    return n;
}

bool CFile::Descend(SChunkInfo* ck, const SChunkInfo* parent, bool find) {
    if (!m_pFile || !ck) return false;
    std::uint64_t limit = m_Size;
    if (parent) {
        // For RIFF and LIST both the offset and the size include the form type, so the sum is the
        // chunk's end there too.
        std::uint64_t parentEnd = parent->dwDataOffset + parent->cksize;
        if (parentEnd < limit) limit = parentEnd;
    }
    std::uint64_t pos = m_Pos;
    for (;;) {
        if (pos + 8 > limit) return false;
        if (!Seek(static_cast<std::int64_t>(pos), ESeek::Begin)) return false;
        unsigned char head[8];
        if (Read(head, 8) != 8) return false;
        std::uint32_t id = Le32(head);
        std::uint64_t size = Le32(head + 4);
        std::uint64_t data = pos + 8;
        if (!find || id == ck->ckid) {
            ck->ckid = id;
            // A size beyond the parent or the file means the file was cut short: keep what is
            // there.
            ck->cksize = static_cast<std::uint32_t>(data + size > limit ? limit - data : size);
            ck->dwDataOffset = data;
            ck->fccType = 0;
            if (id == kRiff || id == kList) {
                unsigned char type[4];
                if (ck->cksize < 4 || Read(type, 4) != 4) return false;
                ck->fccType = Le32(type);
            }
            return true;
        }
        // The next header lies past this chunk and its pad byte; a size running past the parent
        // cannot be followed.
        std::uint64_t next = data + size + (size & 1);
        // Data at 20 with size 5 puts the next header at 20 + 5 + 1 = 26.
        if (next > limit) return false;
        pos = next;
    }
}

bool CFile::Ascend(const SChunkInfo& ck) {
    if (!m_pFile) return false;
    std::uint64_t end = ck.dwDataOffset + ck.cksize + (ck.cksize & 1);
    // The last chunk may lack its pad byte, and Seek refuses a target past the end.
    if (end > m_Size) end = m_Size;
    return Seek(static_cast<std::int64_t>(end), ESeek::Begin);
}

}  // namespace Platform::Riff
