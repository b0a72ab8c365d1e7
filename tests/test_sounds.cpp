// The generated samples: each loads through the mixer, is 22050 Hz 16-bit,
// audible, unclipped, short, and ends quietly; the generator is repeatable.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support.h"

namespace {

struct Wav {
    bool ok = false;
    int rate = 0, bits = 0, channels = 0, format = 0;
    std::vector<int16_t> samples;  // interleaved
};

uint32_t le(const std::vector<uint8_t>& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; i++) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return v;
}

// Walks the RIFF chunks; any chunk running past the end makes it invalid.
Wav read_wav(const std::string& path) {
    Wav w;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return w;
    std::vector<uint8_t> b;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    fclose(f);
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" || std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return w;
    bool fmt = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        std::string id(b.begin() + at, b.begin() + at + 4);
        uint32_t size = le(b, at + 4, 4);
        if (at + 8 + size > b.size()) return w;
        if (id == "fmt " && size >= 16) {
            w.format = le(b, at + 8, 2);
            w.channels = le(b, at + 10, 2);
            w.rate = le(b, at + 12, 4);
            w.bits = le(b, at + 22, 2);
            fmt = true;
        } else if (id == "data" && fmt && w.bits == 16) {
            for (size_t i = 0; i + 1 < size; i += 2) w.samples.push_back(static_cast<int16_t>(le(b, at + 8 + i, 2)));
            w.ok = true;
        }
        at += 8 + size + (size & 1);
    }
    return w;
}

struct Expect {
    const char* file;
    double max_seconds;
};

const Expect SOUNDS[] = {{"expl1.wav", 2.5},      {"expl2.wav", 2.5},   {"expl3.wav", 2.5},
                         {"autocannon.wav", 2.5}, {"gunfire.wav", 2.5}, {"scream1.wav", 2.5},
                         {"scream2.wav", 2.5},    {"click.wav", 0.2},   {"highlight.wav", 0.2}};

std::string sound_path(const char* file) { return std::string(KESTRIN_DATA_DIR) + "/sounds/" + file; }

// Zero crossings per second: a rough pitch, enough to tell two cries apart.
double crossings_per_second(const Wav& w) {
    int n = 0;
    for (size_t i = 1; i < w.samples.size(); i++) n += (w.samples[i - 1] < 0) != (w.samples[i] < 0);
    return n * static_cast<double>(w.rate) / w.samples.size();
}

}  // namespace

TEST(Sounds, EachMeetsFormatAndLevels) {
    const int audible = static_cast<int>(32767 * std::pow(10.0, -12.0 / 20.0));
    for (const Expect& e : SOUNDS) {
        Wav w = read_wav(sound_path(e.file));
        ASSERT_TRUE(w.ok) << e.file;
        EXPECT_EQ(w.format, 1) << e.file << ": PCM";
        EXPECT_EQ(w.rate, 22050) << e.file;
        EXPECT_EQ(w.bits, 16) << e.file;
        ASSERT_GE(w.channels, 1) << e.file;
        ASSERT_FALSE(w.samples.empty()) << e.file;
        int peak = 0;
        for (int16_t s : w.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        double seconds = static_cast<double>(w.samples.size()) / w.channels / w.rate;
        EXPECT_GT(peak, audible) << e.file << ": quieter than -12 dBFS";
        EXPECT_LT(peak, 32767) << e.file << ": clipped";
        EXPECT_LE(seconds, e.max_seconds) << e.file;
        EXPECT_GT(seconds, 0.02) << e.file;
        // The last sample is near silence, so a sample never stops on a click.
        EXPECT_LT(std::abs(static_cast<int>(w.samples.back())), 328) << e.file;
    }
}

TEST(Sounds, EachLoadsThroughTheMixer) {
    test_support::open_display(true);
    int freq = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&freq, &format, &channels), 1) << "mixer not open: " << Mix_GetError();
    for (const Expect& e : SOUNDS) {
        Mix_Chunk* c = Mix_LoadWAV(sound_path(e.file).c_str());
        ASSERT_NE(c, nullptr) << e.file << ": " << Mix_GetError();
        EXPECT_GT(c->alen, 0u) << e.file;
        Mix_FreeChunk(c);
    }
}

TEST(Sounds, TheTwoCriesAreDistinct) {
    Wav a = read_wav(sound_path("scream1.wav")), b = read_wav(sound_path("scream2.wav"));
    ASSERT_TRUE(a.ok && b.ok);
    double ca = crossings_per_second(a), cb = crossings_per_second(b);
    double la = static_cast<double>(a.samples.size()) / a.rate, lb = static_cast<double>(b.samples.size()) / b.rate;
    EXPECT_TRUE(std::fabs(ca - cb) > 0.15 * std::max(ca, cb) || std::fabs(la - lb) > 0.15)
        << "pitch " << ca << " vs " << cb << ", length " << la << " vs " << lb;
}

TEST(Sounds, GeneratorIsDeterministic) {
    char dir[] = "/tmp/kestrin_sounds_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string cmd = std::string(KESTRIN_BINARY_DIR) + "/mksound " + dir + " > /dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0);
    for (const Expect& e : SOUNDS) {
        std::string b = std::string(dir) + "/sounds/" + e.file;
        std::string cmp = "cmp -s " + sound_path(e.file) + " " + b;
        EXPECT_EQ(system(cmp.c_str()), 0) << e.file;
        remove(b.c_str());
    }
    rmdir((std::string(dir) + "/sounds").c_str());
    rmdir(dir);
}
