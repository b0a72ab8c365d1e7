#include "data_headers.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

Uint16 le16(const Uint8* p) {
    return static_cast<Uint16>(p[0] | p[1] << 8);
}

Uint32 le32(const Uint8* p) {
    return static_cast<Uint32>(p[0]) | static_cast<Uint32>(p[1]) << 8 | static_cast<Uint32>(p[2]) << 16 |
           static_cast<Uint32>(p[3]) << 24;
}

// A font's marker row bounds the 94 glyphs '!' to '~' with 95 marker runs;
// two runs touch unless a glyph column lies between them.
constexpr int FONT_MIN_W = 95 + 94;
constexpr int FONT_MIN_H = 2;  // the marker row and one glyph row

// One row per DataImage, in its order. The sizes are those of the
// rectangles the drawing code cuts from each sheet.
constexpr DataImageNeed IMAGE_NEEDS[] = {
    {"ground.bmp", 1, 1},
    {"particles.bmp", 48, 36},  // the large cloud: 8 frames of 6x6 from (0, 30)
    {"crater.bmp", 1, 1},
    {"small_crater.bmp", 1, 1},
    // Soldiers: 5 frames of 12 by 8 facing rows of 12; the tank 13x22 at
    // (0, 128), the jeep 12x18 at (13, 128).
    {"units.bmp", 60, 150},
    {"trees.bmp", 38, 46},  // 38x23, green above burnt
    {"shots.bmp", 10, 12},  // the large grenade, 6x6 at (4, 0), over its shadow
    {"ammo.bmp", 1, 6},     // six clip frames stacked
    {"logo.bmp", 1, 1},
    {"icons.bmp", 90, 30},  // three 30x30 icons side by side
    {"cursors.bmp", 4, 1},  // four frames side by side
    {"gun.bmp", 9, 1},      // nine direction frames side by side
    {"ft_red.bmp", FONT_MIN_W, FONT_MIN_H},
    {"ft_yellow.bmp", FONT_MIN_W, FONT_MIN_H},
    {"ft_red14.bmp", FONT_MIN_W, FONT_MIN_H},
    {"ft_neon.bmp", FONT_MIN_W, FONT_MIN_H},
};
static_assert(sizeof IMAGE_NEEDS / sizeof IMAGE_NEEDS[0] == DATA_IMAGE_FILES, "one row per picture file");

// SDL 1.2 reads a BMP's header field by field without noticing where the
// file ends, so a field beyond it holds whatever was on SDL's stack: the
// file header, the info header (12 bytes in the OS/2 form, 40 otherwise),
// and the three colour masks that follow it for BI_BITFIELDS.
size_t bmp_header_bytes(const Uint8* bytes, size_t size) {
    if (size < 18) return 18;
    if (le32(bytes + 14) == 12) return 14 + 12;
    if (size >= 34 && le32(bytes + 30) == 3) return DATA_BMP_HEAD_BYTES;
    return 14 + 40;
}

// A 16-byte format chunk: tag, channels, rate, bytes per second, block
// alignment, bits per sample.
constexpr Uint32 WAV_FORMAT_BYTES = 16;

std::string wav_format_fault(const Uint8* f, Uint32 length, uint64_t available) {
    char text[96];
    if (length < WAV_FORMAT_BYTES) {
        snprintf(text, sizeof text, "format chunk of %u bytes, needs %u", static_cast<unsigned>(length),
                 static_cast<unsigned>(WAV_FORMAT_BYTES));
        return text;
    }
    if (available < WAV_FORMAT_BYTES) return "format chunk cut short";
    const unsigned tag = le16(f), channels = le16(f + 2), bits = le16(f + 14);
    const Uint32 rate = le32(f + 4);
    if (tag != 1) {
        snprintf(text, sizeof text, "sample format 0x%04x, needs PCM (0x0001)", tag);
    } else if (channels < 1 || channels > 2) {
        snprintf(text, sizeof text, "%u channels, needs 1 or 2", channels);
    } else if (rate < DATA_WAV_RATE_MIN || rate > DATA_WAV_RATE_MAX) {
        snprintf(text, sizeof text, "rate of %lu Hz, needs %lu to %lu", static_cast<unsigned long>(rate),
                 static_cast<unsigned long>(DATA_WAV_RATE_MIN),
                 static_cast<unsigned long>(DATA_WAV_RATE_MAX));
    } else if (bits != 8 && bits != 16) {
        snprintf(text, sizeof text, "%u bits per sample, needs 8 or 16", bits);
    } else {
        return "";
    }
    return text;
}

}  // namespace

const DataImageNeed* const data_image_needs = IMAGE_NEEDS;

const DataImageNeed& data_image_need(const char* file) {
    static constexpr DataImageNeed any = {"", 1, 1};
    for (const DataImageNeed& n : IMAGE_NEEDS)
        if (strcmp(n.file, file) == 0) return n;
    return any;
}

bool data_bmp_size(const Uint8* bytes, size_t size, int* w, int* h) {
    if (size < 18 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    // As SDL 1.2 reads it: an OS/2 header of 12 bytes has 16-bit unsigned
    // sizes, every other header 32-bit signed ones.
    if (le32(bytes + 14) == 12) {
        if (size < 22) return false;
        *w = le16(bytes + 18);
        *h = le16(bytes + 20);
        return true;
    }
    if (size < 26) return false;
    *w = static_cast<Sint32>(le32(bytes + 18));
    *h = static_cast<Sint32>(le32(bytes + 22));
    return true;
}

std::string data_image_size_fault(int w, int h, const DataImageNeed& need) {
    char text[96];
    if (w > DATA_IMAGE_MAX_SIDE || h > DATA_IMAGE_MAX_SIDE)
        snprintf(text, sizeof text, "picture of %ix%i pixels, at most %ix%i", w, h, DATA_IMAGE_MAX_SIDE,
                 DATA_IMAGE_MAX_SIDE);
    else if (w < need.min_w || h < need.min_h)
        snprintf(text, sizeof text, "picture of %ix%i pixels, needs at least %ix%i", w, h, need.min_w,
                 need.min_h);
    else
        return "";
    return text;
}

std::string data_bmp_fault(const Uint8* bytes, size_t size, const DataImageNeed& need) {
    // Anything but a BMP SDL refuses with its own reason.
    if (size < 2 || bytes[0] != 'B' || bytes[1] != 'M') return "";
    int w, h;
    if (size < bmp_header_bytes(bytes, size) || !data_bmp_size(bytes, size, &w, &h))
        return "BMP header cut short";
    return data_image_size_fault(w, h, need);
}

std::string data_wav_fault(const Uint8* bytes, size_t size) {
    if (size < 12 || memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0)
        return "not a RIFF WAVE file";
    // SDL 1.2 steps over a chunk by its stated size; the RIFF rule, which
    // newer loaders follow, pads an odd size to even. After an odd chunk
    // the two walks part, so each must reach a format chunk, and a good one.
    for (const bool pad : {false, true}) {
        uint64_t at = 12;
        for (;;) {
            if (at + 8 > size) return "no format chunk";
            const Uint32 length = le32(bytes + at + 4);
            if (memcmp(bytes + at, "fmt ", 4) == 0) {
                const std::string fault = wav_format_fault(bytes + at + 8, length, size - at - 8);
                if (!fault.empty()) return fault;
                break;
            }
            at += 8 + static_cast<uint64_t>(length) + (pad ? (length & 1) : 0);
        }
    }
    return "";
}
