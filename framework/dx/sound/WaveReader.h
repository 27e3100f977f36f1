// Reads RIFF WAVE files for the sound voices: the format record, then the sample bytes in pieces
// of any size, with a rewind to the first sample byte for replays and loops.
//
// Every outcome is a result code (negative = failure); nothing is logged or thrown here. The
// reader takes no lock: a streamed voice keeps its main thread and its refill apart itself.
#pragma once

#include "platform/Audio.h"
#include "platform/Riff.h"

#include <cstdint>
#include <memory>

namespace My::DX::XAudio2 {

using HRESULT = Platform::Audio::Result;

class CWaveReader {
public:
    CWaveReader() = default;
    ~CWaveReader();
    CWaveReader(const CWaveReader&) = delete;
    CWaveReader& operator=(const CWaveReader&) = delete;

    // path: wide text; backslashes are taken as separators.
    HRESULT Open(const wchar_t* path);
    // Reads a file already opened through the file layer (null: a failure).
    HRESULT Open(std::unique_ptr<Platform::IReadStream> stream);
    HRESULT ReadFormat();
    HRESULT Rewind();
    // Copies min(size, bytes left) bytes; at the end of the data answers 0 with 0 bytes.
    HRESULT Read(std::uint32_t size, std::uint8_t* destination, std::uint32_t* bytesRead);
    // Moves forward from the current position, lowering the bytes left by the same count.
    HRESULT Skip(std::uint32_t bytes);
    HRESULT Close();

    // The format record followed by cbSize extra bytes; null before a successful open.
    const Platform::Audio::SWaveFormat* GetFormat() const {
        return reinterpret_cast<const Platform::Audio::SWaveFormat*>(m_pFormat.get());
    }
    // Size of the data chunk as found at open (cut to what the file holds).
    std::uint32_t GetSize() const { return m_DataSize; }
    std::uint32_t BytesLeft() const { return m_DataChunk.cksize; }

private:
    HRESULT OpenResource(const wchar_t* name);
    HRESULT ReadOpened();

    std::unique_ptr<std::uint8_t[]> m_pFormat;
    Platform::Riff::CFile m_File;
    Platform::Riff::SChunkInfo m_DataChunk;  // cksize counts the sample bytes not yet read
    Platform::Riff::SChunkInfo m_RiffChunk;
    std::uint32_t m_DataSize = 0;
};

}  // namespace My::DX::XAudio2
