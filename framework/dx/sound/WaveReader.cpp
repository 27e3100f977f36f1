/*
 * Walks a RIFF WAVE file, keeps a copy of its format record and hands out the bytes of its data
 * chunk. Either Open runs ReadFormat and then Rewind, which leaves the file at the first sample.
 * Read and Skip move on from there while m_DataChunk.cksize counts the bytes left; another Rewind
 * starts the data over.
 */
#include "framework/dx/sound/WaveReader.h"

#include "framework/Text.h"

#include <cstring>
#include <new>

namespace My::DX::XAudio2 {

namespace Audio = Platform::Audio;
namespace Riff = Platform::Riff;

namespace {

constexpr std::uint32_t kWave = Riff::FourCC('W', 'A', 'V', 'E');
constexpr std::uint32_t kFmt = Riff::FourCC('f', 'm', 't', ' ');
constexpr std::uint32_t kData = Riff::FourCC('d', 'a', 't', 'a');
constexpr std::uint32_t kFormatBytes = 16;  // the format chunk without the extra-size field

}  // namespace

CWaveReader::~CWaveReader() {
    Close();
    m_pFormat.reset();
}

HRESULT CWaveReader::Open(const wchar_t* path) {
    if (!path) return Audio::kInvalidArg;
    m_pFormat.reset();
    if (!m_File.Open(std::wstring(path))) {
        HRESULT hr = OpenResource(path);
        if (hr < 0) return hr;
    }
    return ReadOpened();
}

// Takes over the stream; unlike the path form, it has no second source to try.
HRESULT CWaveReader::Open(std::unique_ptr<Platform::IReadStream> stream) {
    m_pFormat.reset();
    if (!m_File.Open(std::move(stream))) return Audio::kFail;
    return ReadOpened();
}

HRESULT CWaveReader::ReadOpened() {
    HRESULT hr = ReadFormat();
    if (hr < 0) {
        m_File.Close();
        return hr;
    }
    hr = Rewind();
    // Kept apart because Read and Skip count cksize down.
    if (hr >= 0) m_DataSize = m_DataChunk.cksize;
    return hr;
}

// The program carries no sounds built into the executable, so there is nothing to find under the
// name; a build that did would open its copy here.
HRESULT CWaveReader::OpenResource(const wchar_t*) {
    return Audio::kFail;
}

HRESULT CWaveReader::ReadFormat() {
    m_pFormat.reset();
    if (!m_File.IsOpen()) return Audio::kNotInitialized;
    if (!m_File.Seek(0, Riff::ESeek::Begin)) return Audio::kFail;
    if (!m_File.Descend(&m_RiffChunk, nullptr, false)) return Audio::kFail;
    if (m_RiffChunk.ckid != Riff::kRiff || m_RiffChunk.fccType != kWave) return Audio::kFail;

    Riff::SChunkInfo fmt;
    fmt.ckid = kFmt;
    if (!m_File.Descend(&fmt, &m_RiffChunk, true)) return Audio::kFail;
    if (fmt.cksize < kFormatBytes) return Audio::kFail;

    std::uint8_t head[kFormatBytes];
    if (m_File.Read(head, kFormatBytes) != kFormatBytes) return Audio::kFail;
    // Low byte first: the bytes FE FF give 0xFFFE.
    std::uint16_t tag = static_cast<std::uint16_t>(head[0] | head[1] << 8);

    std::uint16_t extra = 0;
    if (tag != Audio::kFormatPcm) {
        // The extra-size field and its bytes belong to the chunk: a 16-byte chunk has none (as
        // many float files are written), and a count running past the chunk is a broken file.
        if (fmt.cksize >= kFormatBytes + 2) {
            std::uint8_t cb[2];
            if (m_File.Read(cb, 2) != 2) return Audio::kFail;
            extra = static_cast<std::uint16_t>(cb[0] | cb[1] << 8);
            // A 40-byte chunk leaves 40 - 16 - 2 = 22, so 22 extra bytes pass and 23 fail. The
            // size test above keeps this subtraction from wrapping.
            if (extra > fmt.cksize - kFormatBytes - 2) return Audio::kFail;
        }
    }
    std::unique_ptr<std::uint8_t[]> format(new (std::nothrow)
                                               std::uint8_t[sizeof(Audio::SWaveFormat) + extra]);
    if (!format) return Audio::kFail;
    std::memcpy(format.get(), head, kFormatBytes);
    // The copy always carries the extra-size field, zero for PCM or when the chunk has none.
    format[16] = static_cast<std::uint8_t>(extra & 0xFF);
    format[17] = static_cast<std::uint8_t>(extra >> 8);
    if (extra && m_File.Read(format.get() + sizeof(Audio::SWaveFormat), extra) != extra)
        return Audio::kFail;

    if (!m_File.Ascend(fmt)) return Audio::kFail;
    // Set only after every step has succeeded, so a failed read leaves no format behind.
    m_pFormat = std::move(format);
    return Audio::kOk;
}

HRESULT CWaveReader::Rewind() {
    if (!m_File.IsOpen()) return Audio::kNotInitialized;
    // The 4 skips the form type "WAVE", so the search for the data chunk starts at the first
    // subchunk.
    if (!m_File.Seek(static_cast<std::int64_t>(m_RiffChunk.dwDataOffset + 4), Riff::ESeek::Begin))
        return Audio::kFail;
    m_DataChunk = {};
    m_DataChunk.ckid = kData;
    if (!m_File.Descend(&m_DataChunk, &m_RiffChunk, true)) {
        // With nothing left to count down, a later Read is cut to 0 bytes.
        m_DataChunk.cksize = 0;
        return Audio::kFail;
    }
    return Audio::kOk;
}

HRESULT CWaveReader::Read(std::uint32_t size, std::uint8_t* destination, std::uint32_t* bytesRead) {
    if (!m_File.IsOpen()) return Audio::kNotInitialized;
    if (!destination || !bytesRead) return Audio::kInvalidArg;
    *bytesRead = 0;
    // With 300 bytes left, a request for 1000 reads 300. The end of the data thus shows as a short
    // count, not as a failure.
    std::uint32_t n = size < m_DataChunk.cksize ? size : m_DataChunk.cksize;
    m_DataChunk.cksize -= n;  // consumed even if the copy below fails
    if (m_File.Read(destination, n) != n) return Audio::kFail;
    *bytesRead = n;
    return Audio::kOk;
}

HRESULT CWaveReader::Skip(std::uint32_t bytes) {
    if (!m_File.IsOpen()) return Audio::kNotInitialized;
    // Not cut to the remainder as in Read: a skip past the end fails and moves nothing.
    if (bytes > m_DataChunk.cksize) return Audio::kFail;
    if (!m_File.Seek(bytes, Riff::ESeek::Current)) return Audio::kFail;
    m_DataChunk.cksize -= bytes;
    return Audio::kOk;
}

// Leaves m_pFormat alone, so the format record outlives the open file.
HRESULT CWaveReader::Close() {
    m_File.Close();
    return Audio::kOk;
}

}  // namespace My::DX::XAudio2
