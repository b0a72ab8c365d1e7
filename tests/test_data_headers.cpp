// The header checks the loader makes before SDL sees a file, as functions
// of bytes: the sizes a BMP header states and the floor the game's sheets
// set, and the walk to a WAV's format chunk with the fields the mixer can
// take. The same checks through the real binary are in test_badinput.cpp.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "data/data_headers.h"
#include "test_data_fixture.h"

namespace {

const Uint8* bytes(const std::string& s) {
    return reinterpret_cast<const Uint8*>(s.data());
}

std::string bmp_fault(const std::string& file, const char* name) {
    return data_bmp_fault(bytes(file), file.size(), data_image_need(name));
}

std::string wav_fault(const std::string& file) {
    return data_wav_fault(bytes(file), file.size());
}

TEST(BmpHeader, SizesAreReadAsTheHeaderStatesThem) {
    const std::string info = fixture::bmp(30, 66);
    struct Case {
        const char* what;
        std::string file;
        bool read;
        int w, h;
    } cases[] = {
        {"info header", info, true, 30, 66},
        {"signed: negative sizes stay negative", fixture::bmp(-30, -66, 0), true, -30, -66},
        {"the most negative height", fixture::bmp(5, INT_MIN, 0), true, 5, INT_MIN},
        {"core header: 16-bit unsigned", fixture::bmp(0xFFFF, 40000, 0, true), true, 0xFFFF, 40000},
        {"just the sizes of an info header", info.substr(0, 26), true, 30, 66},
        {"cut inside the height", info.substr(0, 25), false, 0, 0},
        {"core header cut inside the height", fixture::bmp(4, 6, 0, true).substr(0, 21), false, 0, 0},
        {"no BM", "XM" + info.substr(2), false, 0, 0},
        {"text", "this is not a picture\n", false, 0, 0},
        {"empty", "", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int w = -1, h = -1;
        EXPECT_EQ(data_bmp_size(bytes(c.file), c.file.size(), &w, &h), c.read);
        if (!c.read) continue;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

// Every sheet at the smallest size the game cuts from it passes; a column
// or a row less does not. The fixture's list comes from the drawing
// geometry, not from the loader's table.
TEST(BmpHeader, EverySheetNeedsWhatTheGameCutsFromIt) {
    for (const fixture::Sheet& s : fixture::SMALLEST_SHEETS) {
        SCOPED_TRACE(s.file);
        EXPECT_EQ(bmp_fault(fixture::bmp(s.w, s.h, 0), s.file), "");
        EXPECT_NE(bmp_fault(fixture::bmp(s.w - 1, s.h, 0), s.file), "");
        EXPECT_NE(bmp_fault(fixture::bmp(s.w, s.h - 1, 0), s.file), "");
    }
    EXPECT_EQ(sizeof fixture::SMALLEST_SHEETS / sizeof fixture::SMALLEST_SHEETS[0],
              static_cast<size_t>(DATA_IMAGE_FILES));
}

TEST(BmpHeader, RefusesWhatNoSheetCanBe) {
    // Compression 3, BI_BITFIELDS: three masks after the info header.
    std::string bitfields = fixture::bmp(640, 480, 0);
    bitfields[30] = 3;
    bitfields += std::string(12, '\xFF');
    struct Case {
        const char* file;
        std::string bmp;
        const char* fault;  // "" when it may go on to SDL
    } cases[] = {
        {"ammo.bmp", fixture::bmp(30, 66, 0), ""},
        {"ammo.bmp", fixture::bmp(0, 66, 0), "picture of 0x66 pixels, needs at least 1x6"},
        {"ground.bmp", fixture::bmp(640, 0, 0), "picture of 640x0 pixels, needs at least 1x1"},
        {"gun.bmp", fixture::bmp(-216, 30, 0), "picture of -216x30 pixels, needs at least 9x1"},
        {"particles.bmp", fixture::bmp(48, -36, 0), "picture of 48x-36 pixels, needs at least 48x36"},
        {"particles.bmp", fixture::bmp(48, INT_MIN, 0),
         "picture of 48x-2147483648 pixels, needs at least 48x36"},
        {"units.bmp", fixture::bmp(59, 150, 0), "picture of 59x150 pixels, needs at least 60x150"},
        {"gun.bmp", fixture::bmp(8, 30, 0, true), "picture of 8x30 pixels, needs at least 9x1"},
        {"ground.bmp", fixture::bmp(DATA_IMAGE_MAX_SIDE, DATA_IMAGE_MAX_SIDE, 0), ""},
        {"ground.bmp", fixture::bmp(8193, 1, 0), "picture of 8193x1 pixels, at most 8192x8192"},
        {"logo.bmp", fixture::bmp(448, INT_MAX, 0), "picture of 448x2147483647 pixels, at most 8192x8192"},
        {"logo.bmp", fixture::bmp(0xFFFF, 0xFFFF, 0, true),
         "picture of 65535x65535 pixels, at most 8192x8192"},
        {"ft_red.bmp", fixture::bmp(1165, 1, 0), "picture of 1165x1 pixels, needs at least 189x2"},
        {"a file the table does not name", fixture::bmp(1, 1, 0), ""},
        {"a file the table does not name", fixture::bmp(1, 0, 0),
         "picture of 1x0 pixels, needs at least 1x1"},
        // Not a BMP header at all: SDL's loader refuses it with its own reason.
        {"ground.bmp", "this is not a picture\n", ""},
        {"ground.bmp", "B", ""},
        // SDL would read the missing fields from its own stack.
        {"ground.bmp", "BM", "BMP header cut short"},
        {"ground.bmp", fixture::bmp(640, 480, 0).substr(0, 53), "BMP header cut short"},
        {"ground.bmp", fixture::bmp(640, 480, 0).substr(0, 54), ""},
        {"gun.bmp", fixture::bmp(216, 30, 0, true).substr(0, 25), "BMP header cut short"},
        {"gun.bmp", fixture::bmp(216, 30, 0, true).substr(0, 26), ""},
        {"ground.bmp", bitfields.substr(0, 65), "BMP header cut short"},
        {"ground.bmp", bitfields.substr(0, 66), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + std::string(" ") + c.fault);
        EXPECT_EQ(bmp_fault(c.bmp, c.file), c.fault);
    }
}

std::string format_chunk(int tag, int channels, uint32_t rate, int bits) {
    return fixture::chunk("fmt ", fixture::wav_format(tag, channels, rate, bits));
}

std::string samples(int n) {
    return fixture::chunk("data", std::string(n, '\x40'));
}

std::string pcm(int channels, uint32_t rate, int bits) {
    return fixture::riff_wave(format_chunk(1, channels, rate, bits) + samples(64));
}

TEST(WavHeader, FormatFieldsTheMixerCanTake) {
    struct Case {
        const char* what;
        std::string file;
        const char* fault;
    } cases[] = {
        {"the fixture's samples", fixture::wav(441), ""},
        {"16-bit mono", pcm(1, 22050, 16), ""},
        {"8-bit stereo", pcm(2, 11025, 8), ""},
        {"the lowest rate", pcm(1, DATA_WAV_RATE_MIN, 16), ""},
        {"the highest rate", pcm(2, DATA_WAV_RATE_MAX, 8), ""},
        {"no channels", pcm(0, 22050, 16), "0 channels, needs 1 or 2"},
        {"three channels", pcm(3, 22050, 16), "3 channels, needs 1 or 2"},
        {"0 Hz", pcm(1, 0, 16), "rate of 0 Hz, needs 1000 to 384000"},
        {"just below the lowest rate", pcm(1, DATA_WAV_RATE_MIN - 1, 16),
         "rate of 999 Hz, needs 1000 to 384000"},
        {"just above the highest rate", pcm(1, DATA_WAV_RATE_MAX + 1, 16),
         "rate of 384001 Hz, needs 1000 to 384000"},
        {"a rate past 2^31", pcm(1, 0x80000000u, 16), "rate of 2147483648 Hz, needs 1000 to 384000"},
        {"no bits", pcm(1, 22050, 0), "0 bits per sample, needs 8 or 16"},
        {"12 bits", pcm(1, 22050, 12), "12 bits per sample, needs 8 or 16"},
        {"24 bits", pcm(2, 44100, 24), "24 bits per sample, needs 8 or 16"},
        {"ADPCM without channels", fixture::riff_wave(format_chunk(2, 0, 22050, 4) + samples(64)),
         "sample format 0x0002, needs PCM (0x0001)"},
        {"IMA ADPCM", fixture::riff_wave(format_chunk(0x11, 1, 22050, 4) + samples(64)),
         "sample format 0x0011, needs PCM (0x0001)"},
        {"float", fixture::riff_wave(format_chunk(3, 1, 22050, 32) + samples(64)),
         "sample format 0x0003, needs PCM (0x0001)"},
        {"extensible", fixture::riff_wave(format_chunk(0xFFFE, 2, 48000, 16) + samples(64)),
         "sample format 0xfffe, needs PCM (0x0001)"},
        // Format first, then channels, rate and bits: the first fault is named.
        {"everything wrong", fixture::riff_wave(format_chunk(0, 0, 0, 0)),
         "sample format 0x0000, needs PCM (0x0001)"},
        {"no channels and no rate", pcm(0, 0, 16), "0 channels, needs 1 or 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wav_fault(c.file), c.fault);
    }
}

TEST(WavHeader, TheWalkToTheFormatChunk) {
    const std::string good = fixture::wav_format(1, 1, 22050, 16);
    const std::string whole = pcm(1, 22050, 16);
    std::string huge_list = fixture::chunk("LIST", "") + format_chunk(1, 1, 22050, 16);
    huge_list.replace(4, 4, "\xFF\xFF\xFF\xFF");  // a length that wraps any 32-bit sum
    struct Case {
        const char* what;
        std::string file;
        const char* fault;
    } cases[] = {
        {"even chunks before the format",
         fixture::riff_wave(fixture::chunk("LIST", std::string(26, 'i')) + fixture::chunk("JUNK", "") +
                            format_chunk(1, 1, 22050, 16)),
         ""},
        {"an extended format chunk", fixture::riff_wave(fixture::chunk("fmt ", good + std::string(2, '\0'))),
         ""},
        {"only the format chunk, no samples", fixture::riff_wave(format_chunk(1, 1, 22050, 16)), ""},
        // The first format chunk is the one SDL uses; a later one does not matter.
        {"a bad second format chunk",
         fixture::riff_wave(format_chunk(1, 1, 22050, 16) + format_chunk(1, 0, 0, 0)), ""},
        {"a bad first format chunk",
         fixture::riff_wave(format_chunk(1, 0, 0, 0) + format_chunk(1, 1, 22050, 16)),
         "0 channels, needs 1 or 2"},
        {"a short format chunk", fixture::riff_wave(fixture::chunk("fmt ", good.substr(0, 14))),
         "format chunk of 14 bytes, needs 16"},
        {"an empty format chunk", fixture::riff_wave(fixture::chunk("fmt ", "")),
         "format chunk of 0 bytes, needs 16"},
        {"the file ends inside the format", whole.substr(0, 12 + 8 + 15), "format chunk cut short"},
        {"the file ends after the format's header", whole.substr(0, 12 + 8), "format chunk cut short"},
        {"the file ends inside a chunk header", whole.substr(0, 12 + 7), "no format chunk"},
        {"the file ends after WAVE", whole.substr(0, 12), "no format chunk"},
        {"samples but no format", fixture::riff_wave(samples(64)), "no format chunk"},
        {"a chunk longer than the file",
         fixture::riff_wave(fixture::chunk("LIST", "ab") + format_chunk(1, 1, 22050, 16))
             .replace(16, 4, "\x00\x01\x00\x00", 4),
         "no format chunk"},
        {"a chunk of 4 GiB before the format", fixture::riff_wave(huge_list), "no format chunk"},
        // SDL 1.2 takes the pad byte for the next chunk's first: its walk
        // goes astray, so the file is refused although the padded walk finds a good format.
        {"an odd chunk before the format",
         fixture::riff_wave(fixture::chunk("JUNK", "odd") + format_chunk(1, 1, 22050, 16)),
         "no format chunk"},
        {"an odd chunk after the format",
         fixture::riff_wave(format_chunk(1, 1, 22050, 16) + fixture::chunk("data", "odd")), ""},
        {"RIFF of another kind",
         std::string("RIFF\x04\x00\x00\x00"
                     "AVI ",
                     12) +
             format_chunk(1, 1, 22050, 16),
         "not a RIFF WAVE file"},
        {"WAVE without RIFF", "WAVEWAVE" + format_chunk(1, 1, 22050, 16), "not a RIFF WAVE file"},
        {"an AIFF file",
         std::string("FORM\x00\x00\x00\x20"
                     "AIFFCOMM",
                     16),
         "not a RIFF WAVE file"},
        {"text", "this is not a sound\n", "not a RIFF WAVE file"},
        {"empty", "", "not a RIFF WAVE file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wav_fault(c.file), c.fault);
    }
}

// After an odd chunk the stated-size walk lands one byte early and reads a
// garbage length; a hostile file can aim that length at a format chunk of
// its choosing, while the padded walk finds a good one. Both are checked.
TEST(WavHeader, BothWalksMeetAGoodFormatChunk) {
    auto build = [](const std::string& astray_format) {
        // JUNK of 1 byte and its pad at 12; a chunk of 10 at 22 whose id and
        // length the stated-size walk reads from 21 on; the good format at 40.
        std::string file =
            fixture::riff_wave(fixture::chunk("JUNK", "x") + fixture::chunk("abcd", std::string(10, '\0')) +
                               format_chunk(1, 1, 22050, 16) + samples(4000));
        uint32_t astray_length = 0;
        for (int i = 3; i >= 0; i--) astray_length = astray_length << 8 | static_cast<Uint8>(file[25 + i]);
        const size_t at = 21 + 8 + astray_length;
        EXPECT_GT(at, 40u + 24u + 8u) << "lands inside the samples";
        EXPECT_LT(at + 24, file.size());
        file.replace(at, 24, astray_format);
        return file;
    };
    EXPECT_EQ(wav_fault(build(format_chunk(1, 1, 22050, 16))), "");
    EXPECT_EQ(wav_fault(build(format_chunk(1, 0, 0, 16))), "0 channels, needs 1 or 2");
}

}  // namespace
