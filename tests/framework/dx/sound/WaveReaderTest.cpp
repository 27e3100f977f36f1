/*
 * Drives CWaveReader with files built from SWaveLayout descriptions, written to a temporary folder
 * and opened there by path. A table of layouts feeds one parameterized test, which checks the
 * result code and, for a file that opens, the format, the size and the bytes read. Separate tests
 * cover formats with and without extra bytes, and one walks a single reader through its states:
 * not open, open, partly read, rewound and at the end of the data.
 */
#include "framework/dx/sound/WaveReader.h"
#include "tests/framework/dx/sound/WaveFile.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace SoundTest;
using My::DX::XAudio2::CWaveReader;
namespace Audio = Platform::Audio;

namespace {

struct SOpenCase {
    const char* Name;
    SWaveLayout Layout;
    Audio::Result Expected;
    std::uint32_t ExpectedSize;  // data bytes the reader offers
};

// Found by googletest through the argument's namespace, so a failing case is reported by its name
// and not as a dump of the struct's bytes.
void PrintTo(const SOpenCase& c, std::ostream* os) {
    *os << c.Name;
}

SWaveLayout Layout(std::uint16_t channels, std::uint16_t bits, std::size_t bytes) {
    SWaveLayout s;
    s.Channels = channels;
    s.Bits = bits;
    s.Data = Ramp(bytes);
    return s;
}

// Blocks start from a plain layout and change just the fields the case is about; the size is 0
// where opening is expected to fail.
std::vector<SOpenCase> OpenCases() {
    std::vector<SOpenCase> cases;
    cases.push_back({"Pcm8Mono", Layout(1, 8, 101), Audio::kOk, 101});
    cases.push_back({"Pcm16Stereo", Layout(2, 16, 400), Audio::kOk, 400});
    cases.push_back({"Pcm16Mono", Layout(1, 16, 64), Audio::kOk, 64});
    {
        SWaveLayout s = Layout(2, 8, 50);
        s.ListBeforeData = true;
        cases.push_back({"ListChunkBeforeData", s, Audio::kOk, 50});
    }
    {
        SWaveLayout s = Layout(1, 16, 32);
        // Two bytes more than the plain format: the extra-size field, which must read as 0.
        s.FmtSize = 18;
        cases.push_back({"EighteenByteFormat", s, Audio::kOk, 32});
    }
    {
        SWaveLayout s = Layout(1, 16, 32);
        // The fixed fields up to the block size take 14 bytes, so the bits per sample at offset 14
        // are missing.
        s.FmtSize = 14;
        cases.push_back({"FourteenByteFormat", s, Audio::kFail, 0});
    }
    {
        SWaveLayout s = Layout(1, 16, 1000);
        // The chunk header still claims 1000 bytes while 600 follow it, and the reader has to
        // offer the 600.
        s.Data.resize(600);
        s.DataSize = 1000;
        cases.push_back({"TruncatedDataIsCutToTheFile", s, Audio::kOk, 600});
    }
    {
        SWaveLayout s = Layout(1, 16, 100);
        s.RiffSize = 0xFFFFFFF0u;
        cases.push_back({"RiffSizeBeyondTheFile", s, Audio::kOk, 100});
    }
    {
        SWaveLayout s = Layout(1, 16, 100);
        // 4 bytes of form type, 8 of chunk header and 16 of format make 28, so the data chunk lies
        // outside the RIFF body although its bytes are in the file.
        s.RiffSize = 4 + 8 + 16;  // ends before the data chunk
        cases.push_back({"RiffSizeEndingBeforeTheData", s, Audio::kFail, 0});
    }
    {
        SWaveLayout s = Layout(1, 16, 100);
        s.ListBeforeData = true;
        // In 32 bits, 0xFFFFFFFE plus the 8-byte chunk header comes to 6, an offset back inside
        // the file.
        s.ListSize = 0xFFFFFFFEu;  // would wrap a 32-bit offset
        cases.push_back({"ChunkSizeThatWouldWrap", s, Audio::kFail, 0});
    }
    {
        SWaveLayout s = Layout(1, 16, 10);
        s.RiffId = "RIFX";
        cases.push_back({"NotARiffFile", s, Audio::kFail, 0});
    }
    {
        SWaveLayout s = Layout(1, 16, 10);
        s.FormType = "AVI ";
        cases.push_back({"NotAWaveForm", s, Audio::kFail, 0});
    }
    {
        SWaveLayout s = Layout(1, 16, 10);
        s.Tag = 2;
        // The chunk has room for 18 + 40 = 58 bytes, so 40 of the 60 extra bytes fit.
        s.FmtSize = 18 + 40;
        s.Extra.assign(60, 1);  // claims more extra bytes than the chunk holds
        cases.push_back({"ExtraBytesPastTheFormatChunk", s, Audio::kFail, 0});
    }
    return cases;
}

class WaveReaderOpen : public ::testing::TestWithParam<SOpenCase> {};

TEST_P(WaveReaderOpen, AnswersCodeAndDataSize) {
    CTempDir dir;
    const SOpenCase& c = GetParam();
    WriteFile(dir.Sound("t.wav"), MakeWave(c.Layout));
    CWaveReader reader;
    ASSERT_EQ(reader.Open(dir.Sound("t.wav").wstring().c_str()), c.Expected);
    // Failure codes are negative. The checks below need an open file, so failing cases end here.
    if (c.Expected < 0) return;
    const Audio::SWaveFormat* f = reader.GetFormat();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->wFormatTag, c.Layout.Tag);
    EXPECT_EQ(f->nChannels, c.Layout.Channels);
    EXPECT_EQ(f->nSamplesPerSec, c.Layout.Rate);
    EXPECT_EQ(f->wBitsPerSample, c.Layout.Bits);
    EXPECT_EQ(f->nBlockAlign, c.Layout.Channels * c.Layout.Bits / 8);
    EXPECT_EQ(f->cbSize, 0);
    EXPECT_EQ(reader.GetSize(), c.ExpectedSize);

    // Asks for 10 bytes more than there are: the read must still succeed, with n cut to the data
    // size.
    std::vector<std::uint8_t> got(c.ExpectedSize + 10);
    std::uint32_t n = 0;
    ASSERT_EQ(reader.Read(static_cast<std::uint32_t>(got.size()), got.data(), &n), Audio::kOk);
    ASSERT_EQ(n, c.ExpectedSize);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, c.Layout.Data.begin()));
    // At the end a read is no error; it succeeds with 0 bytes.
    ASSERT_EQ(reader.Read(10, got.data(), &n), Audio::kOk);
    EXPECT_EQ(n, 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, WaveReaderOpen, ::testing::ValuesIn(OpenCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(WaveReader, NonPcmFormatKeepsItsExtraBytes) {
    CTempDir dir;
    SWaveLayout s = Layout(2, 4, 256);
    s.Tag = 2;
    // Channels times bits over 8 would give 1 here, which does not describe packed blocks, so the
    // layout states the size itself.
    s.BlockAlign = 512;
    s.Extra = Ramp(32);
    s.FmtSize = 18 + 32;
    WriteFile(dir.Sound("a.wav"), MakeWave(s));
    CWaveReader reader;
    ASSERT_EQ(reader.Open(dir.Sound("a.wav").wstring().c_str()), Audio::kOk);
    const Audio::SWaveFormat* f = reader.GetFormat();
    EXPECT_EQ(f->wFormatTag, 2);
    ASSERT_EQ(f->cbSize, 32);
    // The extra bytes must follow the 18 fixed bytes directly, in the same block of memory that
    // GetFormat points to.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const std::uint8_t*>(f) + 18, s.Extra.data(), 32), 0);
    EXPECT_EQ(reader.GetSize(), 256u);
}

TEST(WaveReader, NonPcmSixteenByteFormatHasNoExtraBytes) {
    CTempDir dir;
    SWaveLayout s = Layout(1, 32, 64);
    s.Tag = 3;  // float files are often written without the extra-size field
    WriteFile(dir.Sound("f.wav"), MakeWave(s));
    CWaveReader reader;
    ASSERT_EQ(reader.Open(dir.Sound("f.wav").wstring().c_str()), Audio::kOk);
    EXPECT_EQ(reader.GetFormat()->cbSize, 0);
    EXPECT_EQ(reader.GetSize(), 64u);
}

TEST(WaveReader, ReadRewindSkipAndCodesWhenNotOpen) {
    CTempDir dir;
    SWaveLayout s = Layout(1, 8, 20);
    s.ListBeforeData = true;
    WriteFile(dir.Sound("r.wav"), MakeWave(s));

    CWaveReader reader;
    std::uint8_t buf[32];
    std::uint32_t n = 99;
    // A failed Open leaves the reader not open, so the calls after it answer kNotInitialized; the
    // same reader can still open a file later.
    EXPECT_EQ(reader.Open(nullptr), Audio::kInvalidArg);
    EXPECT_EQ(reader.Read(3, buf, &n), Audio::kNotInitialized);
    EXPECT_EQ(reader.Rewind(), Audio::kNotInitialized);
    EXPECT_EQ(reader.Open(L"no/such/file.wav"), Audio::kFail);  // nor a built-in sound of that name

    ASSERT_EQ(reader.Open(dir.Sound("r.wav").wstring().c_str()), Audio::kOk);
    // Refused reads must not move the position: the next read still starts at the first data byte.
    EXPECT_EQ(reader.Read(3, nullptr, &n), Audio::kInvalidArg);
    EXPECT_EQ(reader.Read(3, buf, nullptr), Audio::kInvalidArg);

    ASSERT_EQ(reader.Read(3, buf, &n), Audio::kOk);
    ASSERT_EQ(n, 3u);
    EXPECT_TRUE(std::equal(buf, buf + 3, s.Data.begin()));
    EXPECT_EQ(reader.BytesLeft(), 17u);
    // Rewind goes back to the start of the data, not of the file; the list chunk in front would
    // show up in the bytes if it went too far.
    ASSERT_EQ(reader.Rewind(), Audio::kOk);
    EXPECT_EQ(reader.BytesLeft(), 20u);
    ASSERT_EQ(reader.Read(3, buf, &n), Audio::kOk);
    EXPECT_TRUE(std::equal(buf, buf + 3, s.Data.begin()));

    ASSERT_EQ(reader.Rewind(), Audio::kOk);
    // 12 of 20 bytes skipped leave 8, so the read of 32 returns 8, starting at data byte 12.
    ASSERT_EQ(reader.Skip(12), Audio::kOk);
    EXPECT_EQ(reader.BytesLeft(), 8u);
    ASSERT_EQ(reader.Read(32, buf, &n), Audio::kOk);
    ASSERT_EQ(n, 8u);
    EXPECT_TRUE(std::equal(buf, buf + 8, s.Data.begin() + 12));
    // Unlike a read, which answers 0 bytes at the end, a skip beyond the data is a failure.
    EXPECT_EQ(reader.Skip(1), Audio::kFail);  // past the data

    // Backslashes separate folders as they do in scripts.
    CWaveReader other;
    EXPECT_EQ(other.Open((dir.Path().wstring() + L"\\data\\sound\\r.wav").c_str()), Audio::kOk);
}

}  // namespace
