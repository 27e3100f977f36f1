// qv_xshot <window id> <picture.png>: writes what an X window shows as a PNG, for the README's
// screenshots (tools/screenshots.sh runs the game under a virtual X server and calls this).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// The position of the lowest set bit of a channel mask and the channel's width.
void MaskShape(unsigned long mask, int& shift, int& bits) {
    shift = 0;
    bits = 0;
    // The test for a zero mask keeps this loop from running forever; both results then stay 0.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    // Counts one unbroken run of set bits: 0xF800 gives shift 11 and 5 bits.
    while (mask & 1) {
        mask >>= 1;
        ++bits;
    }
}

// Cuts one colour channel out of a pixel and scales it to 0..255, whatever its width. For 5 bits,
// 31 becomes 255 and 16 becomes 131; 8 bits stay as they are.
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
    int shift = 0, bits = 0;
    MaskShape(mask, shift, bits);
    // An empty mask would make the divisor below zero.
    if (bits == 0) return 0;
    unsigned long v = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>(v * 255 / ((1ul << bits) - 1));
}

// Highest byte first, the order PNG uses for all its integers.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Appends one PNG chunk: length, four-letter type, body, checksum. The length counts the body
// alone, while the checksum covers type and body, which is why start is taken after the length is
// written.
void Chunk(std::vector<std::uint8_t>& out, const char* type,
           const std::vector<std::uint8_t>& body) {
    Put32(out, static_cast<std::uint32_t>(body.size()));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, static_cast<std::uint32_t>(
                   crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// An RGB PNG, deflated: screenshots are checked in, so they are kept small.
bool WritePng(const char* path, int w, int h, const std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        // Every row of PNG data begins with its filter type; 0 means the bytes are stored
        // unfiltered.
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + static_cast<std::ptrdiff_t>(y) * w * 3,
                   rgb.begin() + static_cast<std::ptrdiff_t>(y + 1) * w * 3);
    }
    // The largest size the compressed data can need. compress2 replaces it with the real size, to
    // which the buffer is then cut.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> z(size);
    if (compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        return false;
    z.resize(size);
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    Put32(ihdr, static_cast<std::uint32_t>(w));
    Put32(ihdr, static_cast<std::uint32_t>(h));
    // 8 bits a channel, colour type 2 (RGB without alpha), then the standard compression and
    // filter methods and no interlacing.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // False if the file could not be opened either, since writing to a failed stream leaves it
    // failed.
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qv_xshot <window id> <picture.png>\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "qv_xshot: no X display\n");
        return 1;
    }
    // Base 0 takes the id in decimal or, with 0x in front, in hexadecimal, as X tools usually
    // print it.
    Window window = std::strtoul(argv[1], nullptr, 0);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 1;
    // The window must be mapped and lie on the screen for its pixels to be read. ZPixmap delivers
    // whole pixel values, which the image's channel masks can be applied to.
    XImage* image =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "qv_xshot: the window cannot be read\n");
        return 1;
    }
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(attributes.width) * attributes.height * 3);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            rgb.push_back(Channel(p, image->red_mask));
            rgb.push_back(Channel(p, image->green_mask));
            rgb.push_back(Channel(p, image->blue_mask));
        }
    // The pixels are already copied into rgb and the size is held in attributes, so nothing below
    // needs the X connection.
    XDestroyImage(image);
    XCloseDisplay(display);
    return WritePng(argv[2], attributes.width, attributes.height, rgb) ? 0 : 1;
}
