// The image loader's header reader and its decoder: every format the loader reads gives its size
// before it is decoded, everything else is refused unread, and the decoder decodes a file only
// as the format its header was read as.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/fake/FakeFile.h"
#include "tests/common/ImageHeaders.h"
#include "tests/common/Installed.h"

namespace {

using namespace TestCommon::Images;
using Platform::EImageFormat;

const char* Name(EImageFormat f) {
    static const char* const names[] = {"none", "png", "bmp", "gif", "jpeg", "tga", "pnm"};
    return names[static_cast<int>(f)];
}

TEST(ImageHeader, EveryFormatTheLoaderReadsGivesItsSize) {
    // A comment extension before the image, and a stray byte the decoder steps over.
    const std::string comment = std::string("!\xFE\x05hello\x00", 9);
    struct SCase {
        const char* Name;
        std::string Bytes;
        EImageFormat Format;
        int Width, Height;
    } cases[] = {
        {"png", Png(9000, 16), EImageFormat::Png, 9000, 16},
        {"png beyond int", Png(0x80000000u, 1), EImageFormat::Png, INT_MAX, 1},
        {"bmp", Bmp(300, 200), EImageFormat::Bmp, 300, 200},
        {"bmp top-down", Bmp(100, -9000), EImageFormat::Bmp, 100, 9000},
        {"bmp core header", Bmp(640, 480, 12), EImageFormat::Bmp, 640, 480},
        {"gif", Gif(20000, 1, 20000, 1), EImageFormat::Gif, 20000, 1},
        // The decoder's picture is the first image's size, whatever the screen says.
        {"gif image beyond its screen", Gif(2, 2, 30000, 3, comment + "?"), EImageFormat::Gif,
         30000, 3},
        {"jpeg", Jpeg(16, 9000, JpegApp(2)), EImageFormat::Jpeg, 16, 9000},
        {"jpeg fill bytes", Jpeg(16, 9000, std::string("\xFF\xFF", 2)), EImageFormat::Jpeg, 16,
         9000},
        // Segments far past the first 64 KiB come before the frame header.
        {"jpeg long segments", Jpeg(8, 9000, JpegApp(60000) + JpegApp(60000)), EImageFormat::Jpeg,
         8, 9000},
        {"ppm", "P6\n30000 30000\n255\n" + std::string(4096, '\0'), EImageFormat::Pnm, 30000,
         30000},
        {"pgm with comments", "P5\n# by hand\n640 # wide\n480\n255\n", EImageFormat::Pnm, 640, 480},
        {"pgm comment after the magic", "P2#c\n9000\t2 255 ", EImageFormat::Pnm, 9000, 2},
        {"pbm", "P4 12\r7\n", EImageFormat::Pnm, 12, 7},
        {"ppm beyond int", "P6 99999999999 1 255\n", EImageFormat::Pnm, INT_MAX, 1},
        {"tga", Tga(9000, 9000), EImageFormat::Tga, 9000, 9000},
        {"tga colour-mapped", std::string("\0\x01\x01\0\0\0\x01\x18\0\0\0\0\x40\0\x20\0\x08\0", 18),
         EImageFormat::Tga, 64, 32},
    };
    for (const SCase& c : cases) {
        const Platform::SImageHeader h = Platform::ReadImageHeader(c.Bytes);
        EXPECT_STREQ(Name(h.Format), Name(c.Format)) << c.Name;
        EXPECT_EQ(h.Width, c.Width) << c.Name;
        EXPECT_EQ(h.Height, c.Height) << c.Name;
    }
}

// Formats the loader does not read, and headers it cannot read the way the decoder would.
TEST(ImageHeader, OtherFormatsAndBrokenHeadersAreNotRead) {
    auto qoi = [](std::uint32_t w, std::uint32_t h) {
        std::string b = "qoif";
        Put32(b, w, true);
        Put32(b, h, true);
        return b + std::string("\x04\x00", 2);
    };
    struct SCase {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "hello, world\n"},
        {"png cut short", Png(16, 16).substr(0, 20)},
        {"png without its header chunk", std::string("\x89PNG\r\n\x1a\n\0\0\0\x04"
                                                     "CgBI",
                                                     16) +
                                             std::string(20, '\0')},
        {"bmp cut short", Bmp(16, 16).substr(0, 24)},
        {"gif cut short", Gif(16, 16, 16, 16).substr(0, 8)},
        {"jpeg junk before the frame", Jpeg(16, 9000, "junk")},
        {"jpeg scan before the frame", Jpeg(16, 9000, std::string("\xFF\xDA\x00\x02", 4))},
        {"jpeg segment cut short", Jpeg(16, 16, JpegApp(100)).substr(0, 50)},
        // The decoder takes the character after a number as its end, and would read the 9.
        {"ppm comment right after a digit", "P6 4#9\n3 255\n"},
        {"ppm signed", "P6 +4 3 255\n"},
        {"ppm no space after the magic", "P64 3 255\n"},
        {"ppm cut short", "P6 4"},
        {"pam", "P7\nWIDTH 16000\nHEIGHT 16000\nDEPTH 3\nMAXVAL 255\nENDHDR\n"},
        {"xv thumbnail", "P7 332\n#XVVERSION:Version 2.28\n#END_OF_COMMENTS\n16000 16000 255\n"},
        {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16000\" height=\"16000\"/>"},
        {"tiff little-endian", std::string("II*\0\x08\0\0\0", 8) + std::string(64, '\0')},
        {"tiff big-endian", std::string("MM\0*\0\0\0\x08", 8) + std::string(64, '\0')},
        {"webp", std::string("RIFF\0\0\0\0WEBPVP8 ", 16) + std::string(32, '\0')},
        {"qoi", qoi(16000, 16000) + std::string(64, '\0')},
        {"pcx",
         std::string("\x0A\x05\x01\x08\0\0\0\0\x7F\x3E\x7F\x3E", 12) + std::string(116, '\0')},
        {"xpm", "/* XPM */\nstatic char *x[] = {\n\"16000 16000 1 1\",\n\"  c #000000\",\n"},
        {"xcf", std::string("gimp xcf file\0", 14) + std::string(32, '\0')},
        {"ico", std::string("\0\0\x01\0\x01\0\x20\x20\0\0\x01\0\x20\0\x30\x01\0\0\x16\0\0\0", 22)},
        {"cur", std::string("\0\0\x02\0\x01\0\x20\x20\0\0\0\0\0\0\x30\x01\0\0\x16\0\0\0", 22)},
        {"lbm", std::string("FORM\0\0\0\x30ILBMBMHD\0\0\0\x14\x3E\x80\x3E\x80", 24)},
        {"avif", std::string("\0\0\0\x1c"
                             "ftypavif\0\0\0\0avifmif1",
                             24)},
        {"jpeg xl", std::string("\xFF\x0A\xFA\x7F", 4) + std::string(32, '\0')},
    };
    for (const SCase& c : cases) {
        const Platform::SImageHeader h = Platform::ReadImageHeader(c.Bytes);
        EXPECT_STREQ(Name(h.Format), "none") << c.Name;
    }
}

// Small whole images of every format the loader reads, as the image library writes them or as
// they are laid down by hand, all of one red.
class ImageDecoderTest : public ::testing::Test {
protected:
    // What SDL writes into memory.
    static std::string Saved(bool (*save)(SDL_Surface*, SDL_RWops*)) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, 0xFFFF0000u);
        std::vector<char> buffer(65536);
        SDL_RWops* out = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
        const bool saved = save(s, out);
        const std::string bytes(buffer.data(), static_cast<std::size_t>(SDL_RWtell(out)));
        SDL_RWclose(out);
        SDL_FreeSurface(s);
        return saved ? bytes : std::string();
    }
    bool Decoded(const std::string& bytes, Platform::SImage& image) {
        files.Contents[L"data/image/x"] = bytes;
        return Platform::DecodeImageFile(L"./data/image/x", image);
    }

    Platform::Fake::CFileSystem files;
    QvTest::CInstalled<Platform::IFileSystem, &Platform::SetFiles> installed{files};
};

TEST_F(ImageDecoderTest, EachFormatDecodesAsItsHeaderSays) {
    const std::string red3 = std::string("\xFF\0\0", 3);
    std::string rgbRed, bgrRed;  // six red pixels, in the two orders of the formats
    for (int i = 0; i < 6; ++i) {
        rgbRed += red3;
        bgrRed += std::string("\0\0\xFF", 3);
    }
    struct SCase {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"png", Saved([](SDL_Surface* s, SDL_RWops* o) { return IMG_SavePNG_RW(s, o, 0) == 0; })},
        {"bmp", Saved([](SDL_Surface* s, SDL_RWops* o) { return SDL_SaveBMP_RW(s, o, 0) == 0; })},
        {"jpeg",
         Saved([](SDL_Surface* s, SDL_RWops* o) { return IMG_SaveJPG_RW(s, o, 0, 95) == 0; })},
        {"gif", Gif(3, 2, 3, 2, "", true)},
        {"tga", Tga(3, 2) + bgrRed},
        {"ppm", "P6\n# red\n3 2\n255\n" + rgbRed},
    };
    for (const SCase& c : cases) {
        ASSERT_FALSE(c.Bytes.empty()) << c.Name << ": " << SDL_GetError();
        Platform::SImage image;
        ASSERT_TRUE(Decoded(c.Bytes, image)) << c.Name << ": " << SDL_GetError();
        EXPECT_EQ(image.Width, 3) << c.Name;
        EXPECT_EQ(image.Height, 2) << c.Name;
        for (Platform::ARGB texel : image.Pixels) {
            EXPECT_GT(texel >> 16 & 0xFF, 200u) << c.Name;  // JPEG is only near red
            EXPECT_LT(texel & 0xFFFF, 0x4040u) << c.Name;
            EXPECT_EQ(texel >> 24, 0xFFu) << c.Name;
        }
    }
}

TEST_F(ImageDecoderTest, WhatTheHeaderReaderRefusesIsNeverDecoded) {
    // A whole QOI image of 3 by 2: the image library reads it, the loader does not.
    std::string qoi = "qoif";
    Put32(qoi, 3, true);
    Put32(qoi, 2, true);
    qoi += std::string("\x04\x00\xFF\xFF\x00\x00\xFF\xC4", 8) + std::string(7, '\0') + '\x01';
    SDL_RWops* in = SDL_RWFromConstMem(qoi.data(), static_cast<int>(qoi.size()));
    SDL_Surface* direct = IMG_Load_RW(in, 1);
    ASSERT_NE(direct, nullptr) << "the library no longer reads this QOI image: " << SDL_GetError();
    SDL_FreeSurface(direct);

    Platform::SImage image;
    EXPECT_FALSE(Decoded(qoi, image));
    // Too large for any texture: refused from the header alone, the 4 KiB file never decoded.
    EXPECT_FALSE(Decoded("P6\n30000 30000\n255\n" + std::string(4096, '\0'), image));
    EXPECT_FALSE(Decoded(Png(8193, 1), image));
    EXPECT_EQ(image.Width, 0);
}

}  // namespace
