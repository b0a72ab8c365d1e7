// The generated samples: each loads through the mixer, is 22050 Hz 16-bit,
// audible, unclipped, short, and ends quietly; the generator is repeatable.
// Sounds the game starts together sum without clipping in the mixer, the
// guns carry a report above their boom, and the menu blips stay under the
// battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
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
    // Audible: the peak lies above this. The cries sit lowest: one grenade
    // often fells several soldiers, and their cries start on one sample.
    double min_peak_db;
};

const Expect SOUNDS[] = {{"expl1.wav", 2.5, -12.0},      {"expl2.wav", 2.5, -12.0},   {"expl3.wav", 2.5, -12.0},
                         {"autocannon.wav", 2.5, -12.0}, {"gunfire.wav", 2.5, -12.0}, {"scream1.wav", 2.5, -16.0},
                         {"scream2.wav", 2.5, -16.0},    {"click.wav", 0.2, -12.0},   {"highlight.wav", 0.2, -12.0}};

std::string sound_path(const char* file) { return std::string(KESTRIN_DATA_DIR) + "/sounds/" + file; }

// Zero crossings per second: a rough pitch, enough to tell two cries apart.
double crossings_per_second(const Wav& w) {
    int n = 0;
    for (size_t i = 1; i < w.samples.size(); i++) n += (w.samples[i - 1] < 0) != (w.samples[i] < 0);
    return n * static_cast<double>(w.rate) / w.samples.size();
}

// ------------------------------------------------------------ mixing groups

// The mixer starts a sample at the head of its next buffer (1024 frames at
// the game's settings), so sounds started in different frames lie whole
// buffers apart. Offsets are tried in quarter buffers, which also covers a
// device that hands out shorter buffers.
constexpr int BUFFER_FRAMES = 1024;
constexpr int STEP_FRAMES = BUFFER_FRAMES / 4;

enum When { TOGETHER, ANY_TIME };

struct Member {
    const char* file;
    When when = TOGETHER;
    int after = 0;  // TOGETHER: buffers after the group's first sound
};

struct Group {
    std::string what;
    std::vector<Member> members;  // at most one ANY_TIME
};

// Every group of samples the game plays at once or on top of each other.
std::vector<Group> groups() {
    const char* const shots[] = {"autocannon.wav", "gunfire.wav"};
    const char* const cries[] = {"scream1.wav", "scream2.wav"};
    std::vector<Group> v = {
        {"a tank or jeep hit by a large grenade", {{"expl2.wav"}, {"expl3.wav"}}},
        {"a jeep hit by a small grenade", {{"expl1.wav"}, {"expl3.wav"}}},
        {"a large grenade into a group of soldiers", {{"expl2.wav"}, {"scream1.wav"}, {"scream1.wav"}, {"scream2.wav"}}},
        {"a small grenade into a group of soldiers", {{"expl1.wav"}, {"scream1.wav"}, {"scream1.wav"}, {"scream2.wav"}}},
        {"a large grenade into a vehicle and two soldiers", {{"expl2.wav"}, {"expl3.wav"}, {"scream1.wav"}, {"scream2.wav"}}},
    };
    for (const char* shot : shots) {
        for (const char* blast : {"expl1.wav", "expl2.wav", "expl3.wav"})
            v.push_back({std::string(shot) + " over " + blast, {{blast}, {shot, ANY_TIME}}});
        v.push_back({std::string(shot) + " over a vehicle's two blasts", {{"expl2.wav"}, {"expl3.wav"}, {shot, ANY_TIME}}});
        v.push_back({std::string(shot) + " over a jeep's two blasts", {{"expl1.wav"}, {"expl3.wav"}, {shot, ANY_TIME}}});
    }
    for (const char* cry : cries) {
        for (const char* blast : {"expl1.wav", "expl2.wav"})
            v.push_back({std::string(cry) + " over " + blast, {{blast}, {cry, ANY_TIME}}});
        v.push_back({std::string(cry) + " over a vehicle's two blasts", {{"expl2.wav"}, {"expl3.wav"}, {cry, ANY_TIME}}});
        v.push_back({std::string(cry) + " over a jeep's two blasts", {{"expl1.wav"}, {"expl3.wav"}, {cry, ANY_TIME}}});
        // The gunner's bursts: four small grenades fired 80 ms apart land one
        // or two buffers apart.
        for (int gap : {1, 2})
            v.push_back({std::string(cry) + " over a burst, " + std::to_string(gap) + " buffers apart",
                         {{"expl1.wav"},
                          {"expl1.wav", TOGETHER, gap},
                          {"expl1.wav", TOGETHER, 2 * gap},
                          {"expl1.wav", TOGETHER, 3 * gap},
                          {cry, ANY_TIME}}});
    }
    return v;
}

// A sample in the device's format, as the mixer holds it once loaded:
// interleaved frames of `channels` 16-bit values.
std::vector<int16_t> device_samples(const char* file) {
    static std::map<std::string, std::vector<int16_t>> loaded;
    auto it = loaded.find(file);
    if (it != loaded.end()) return it->second;
    std::vector<int16_t> v;
    Mix_Chunk* c = Mix_LoadWAV(sound_path(file).c_str());
    if (c) {
        v.assign(reinterpret_cast<int16_t*>(c->abuf), reinterpret_cast<int16_t*>(c->abuf) + c->alen / 2);
        Mix_FreeChunk(c);
    }
    return loaded[file] = v;
}

struct MixResult {
    long clipped = 0;  // values the saturating mix changed
    int peak = 0;      // of the exact sum
    int worst_offset = 0;  // frames, of the ANY_TIME member at the peak
};

// Adds `src` into the mix at value index `at` the way the mixer does (its
// channel volume scaled by the sample's, with saturation) and into the
// exact sum beside it.
void mix_in(std::vector<int16_t>& mixed, std::vector<int32_t>& exact, const std::vector<int16_t>& src, size_t at, int volume) {
    SDL_MixAudio(reinterpret_cast<Uint8*>(mixed.data() + at), reinterpret_cast<const Uint8*>(src.data()),
                 static_cast<Uint32>(src.size() * 2), volume);
    for (size_t i = 0; i < src.size(); i++) exact[at + i] += src[i] * volume / MIX_MAX_VOLUME;
}

long count_clipped(const std::vector<int16_t>& mixed, const std::vector<int32_t>& exact, size_t from, size_t to, int* peak) {
    long n = 0;
    for (size_t i = from; i < to; i++) {
        *peak = std::max(*peak, std::abs(exact[i]));
        n += exact[i] > 32767 || exact[i] < -32768 || mixed[i] != exact[i];
    }
    return n;
}

// Mixes the TOGETHER members once, then the ANY_TIME member at every offset
// from wholly before the group to its end.
MixResult mix_group(const Group& g, int channels, int volume) {
    std::vector<const Member*> together;
    const Member* any = nullptr;
    for (const Member& m : g.members) {
        if (m.when == ANY_TIME)
            any = &m;
        else
            together.push_back(&m);
    }
    size_t group_frames = 0;
    for (const Member* m : together)
        group_frames = std::max(group_frames, m->after * BUFFER_FRAMES + device_samples(m->file).size() / channels);
    const std::vector<int16_t> extra = any ? device_samples(any->file) : std::vector<int16_t>();
    const size_t extra_frames = extra.size() / channels;
    // The ANY_TIME member may start up to its own length before the group.
    const size_t origin = extra_frames, total = origin + group_frames + extra_frames;
    std::vector<int16_t> mixed(total * channels, 0);
    std::vector<int32_t> exact(total * channels, 0);
    for (const Member* m : together)
        mix_in(mixed, exact, device_samples(m->file), (origin + m->after * BUFFER_FRAMES) * channels, volume);
    MixResult r;
    r.clipped = count_clipped(mixed, exact, 0, mixed.size(), &r.peak);
    if (!any) return r;
    for (long off = -static_cast<long>(extra_frames / STEP_FRAMES) * STEP_FRAMES; off < static_cast<long>(group_frames);
         off += STEP_FRAMES) {
        const size_t at = (origin + off) * channels;
        std::vector<int16_t> m(mixed.begin() + at, mixed.begin() + at + extra.size());
        std::vector<int32_t> e(exact.begin() + at, exact.begin() + at + extra.size());
        mix_in(m, e, extra, 0, volume);
        int peak = 0;
        r.clipped += count_clipped(m, e, 0, m.size(), &peak);
        if (peak > r.peak) r.peak = peak, r.worst_offset = static_cast<int>(off);
    }
    return r;
}

// ------------------------------------------------------------------ spectra

void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * 3.14159265358979323846 / len);
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < len / 2; k++, w *= step) {
                std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Share of a mono sample's energy above `hz` (the constant part left out).
double energy_share_above(const Wav& w, double hz) {
    size_t n = 1;
    while (n < w.samples.size()) n <<= 1;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < w.samples.size(); i++) a[i] = w.samples[i];
    fft(a);
    double above = 0, all = 0;
    for (size_t k = 1; k < n / 2; k++) {
        double e = std::norm(a[k]);
        all += e;
        if (k * static_cast<double>(w.rate) / n > hz) above += e;
    }
    return all > 0 ? above / all : 0;
}

// Loudest 50 ms of a sample, in dB below full scale: how loud it strikes
// the ear, where the peak tells only how much room it takes in the mix.
double loudest_50ms_db(const Wav& w) {
    const size_t win = static_cast<size_t>(w.rate * w.channels / 20);
    double run = 0, best = 0;
    for (size_t i = 0; i < w.samples.size(); i++) {
        run += static_cast<double>(w.samples[i]) * w.samples[i];
        if (i >= win) run -= static_cast<double>(w.samples[i - win]) * w.samples[i - win];
        best = std::max(best, run);
    }
    return 10 * std::log10(best / win / (32768.0 * 32768.0) + 1e-12);
}

}  // namespace

TEST(Sounds, EachMeetsFormatAndLevels) {
    for (const Expect& e : SOUNDS) {
        const int audible = static_cast<int>(32767 * std::pow(10.0, e.min_peak_db / 20.0));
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
        EXPECT_GT(peak, audible) << e.file << ": quieter than " << e.min_peak_db << " dBFS";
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
    SKIP_UNLESS_DATA_TOOLS();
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

TEST(Sounds, GroupsThatStartTogetherSumWithoutClipping) {
    test_support::open_display(true);
    int freq = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&freq, &format, &channels), 1) << "mixer not open: " << Mix_GetError();
    // The device format the game opens.
    ASSERT_EQ(freq, audio_freq);
    ASSERT_EQ(format, audio_format);
    ASSERT_EQ(channels, audio_channels);
    // The game never changes a volume: each channel's default times each
    // sample's, as the mixer scales them.
    Mix_Chunk* probe = Mix_LoadWAV(sound_path("expl1.wav").c_str());
    ASSERT_NE(probe, nullptr);
    const int volume = Mix_Volume(0, -1) * Mix_VolumeChunk(probe, -1) / MIX_MAX_VOLUME;
    Mix_FreeChunk(probe);
    EXPECT_EQ(volume, MIX_MAX_VOLUME);
    for (const Group& g : groups()) {
        int any = 0;
        for (const Member& m : g.members) {
            ASSERT_FALSE(device_samples(m.file).empty()) << m.file;
            any += m.when == ANY_TIME;
        }
        ASSERT_LE(any, 1) << g.what;
        MixResult r = mix_group(g, channels, volume);
        char peak[64];
        snprintf(peak, sizeof peak, "%.2f dBFS at offset %d", 20 * std::log10(r.peak / 32768.0), r.worst_offset);
        EXPECT_EQ(r.clipped, 0) << g.what << ": peak " << peak;
    }
}

// The mixing above on a fixture that must clip: copies of one sample
// started together add up to a known peak, and clip once that passes full
// scale, whether the last copy is placed or found by the sweep.
TEST(Sounds, TheMixingCountsClipsOfCopiesOfASample) {
    test_support::open_display(true);
    int freq = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&freq, &format, &channels), 1);
    Wav w = read_wav(sound_path("expl2.wav"));
    ASSERT_TRUE(w.ok);
    int peak = 0;
    for (int16_t s : w.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    ASSERT_GT(peak, 0);
    const int clipping = 32767 / peak + 1;  // fewest copies that pass full scale
    for (int n = clipping - 1; n <= clipping; n++) {
        Group placed{"copies", std::vector<Member>(n, Member{"expl2.wav"})};
        Group swept = placed;
        swept.members.back().when = ANY_TIME;
        for (const Group& g : {placed, swept}) {
            MixResult r = mix_group(g, channels, MIX_MAX_VOLUME);
            EXPECT_EQ(r.peak, n * peak) << n << " copies";
            EXPECT_EQ(r.clipped > 0, n == clipping) << n << " copies";
        }
    }
}

// On a small speaker little below 200 Hz is heard: each gun carries a third
// of its energy above that (a crack over the boom) and keeps its weight
// below; the blasts keep a body without being all rumble.
TEST(Sounds, GunsAndBlastsCarryEnergyAbove200Hz) {
    const struct {
        const char* file;
        double min_above, min_below;
    } cases[] = {{"autocannon.wav", 1.0 / 3, 0.25}, {"gunfire.wav", 1.0 / 3, 0.25}, {"expl1.wav", 0.3, 0.3},
                 {"expl2.wav", 0.3, 0.3},           {"expl3.wav", 0.3, 0.3}};
    for (const auto& c : cases) {
        Wav w = read_wav(sound_path(c.file));
        ASSERT_TRUE(w.ok) << c.file;
        ASSERT_EQ(w.channels, 1) << c.file;
        double above = energy_share_above(w, 200.0);
        EXPECT_GE(above, c.min_above) << c.file << ": share above 200 Hz";
        EXPECT_GE(1.0 - above, c.min_below) << c.file << ": share below 200 Hz";
    }
}

// The menu blips play over the self-running battle and must not stand out
// of it: each is quieter than every sound of the battle.
TEST(Sounds, MenuBlipsAreQuieterThanTheBattle) {
    const char* const blips[] = {"click.wav", "highlight.wav"};
    const char* const battle[] = {"expl1.wav",   "expl2.wav",   "expl3.wav",  "autocannon.wav",
                                  "gunfire.wav", "scream1.wav", "scream2.wav"};
    for (const char* b : blips) {
        Wav bw = read_wav(sound_path(b));
        ASSERT_TRUE(bw.ok) << b;
        for (const char* f : battle) {
            Wav fw = read_wav(sound_path(f));
            ASSERT_TRUE(fw.ok) << f;
            EXPECT_LT(loudest_50ms_db(bw), loudest_50ms_db(fw)) << b << " against " << f;
        }
    }
}
