// The loudest moment of the battle played through SDL_mixer itself, as the
// game sets up its channels, onto SDL's disk driver: the stream a sound
// device would be handed holds no clipped value. The mixer saturates as it
// adds its channels, before any hook of ours could see the sum, so only
// this final stream tells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support.h"

namespace {

std::string sound_path(const char* file) { return std::string(KESTRIN_DATA_DIR) + "/sounds/" + file; }

struct Stream {
    std::vector<int16_t> values;  // interleaved, as the device gets them
    int peak = 0;
};

// Opens the mixer on the disk driver as the game opens its device, starts
// every file in one locked moment (so all start on the same sample frame),
// and reads back what the driver wrote once they have all ended.
Stream render(const std::vector<const char*>& files) {
    Stream s;
    char path[] = "/tmp/kestrin_mix_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return s;
    close(fd);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path, 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);  // ms a buffer: far faster than the sound itself
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0 ||
        Mix_OpenAudio(audio_freq, Uint16(audio_format), audio_channels, 1024) < 0) {
        ADD_FAILURE() << "no mixer on the disk driver: " << SDL_GetError();
        remove(path);
        return s;
    }
    data_open_channels();
    std::vector<Mix_Chunk*> chunks;
    for (const char* f : files) {
        chunks.push_back(Mix_LoadWAV(sound_path(f).c_str()));
        EXPECT_NE(chunks.back(), nullptr) << f << ": " << Mix_GetError();
    }
    SDL_LockAudio();
    for (Mix_Chunk* c : chunks) {
        if (!c) continue;
        EXPECT_GE(Mix_PlayChannel(-1, c, 0), 0) << Mix_GetError();
    }
    SDL_UnlockAudio();
    while (Mix_Playing(-1) > 0) SDL_Delay(5);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    for (Mix_Chunk* c : chunks)
        if (c) Mix_FreeChunk(c);
    if (FILE* f = fopen(path, "rb")) {
        int16_t buf[4096];
        size_t n;
        while ((n = fread(buf, 2, 4096, f)) > 0) s.values.insert(s.values.end(), buf, buf + n);
        fclose(f);
    }
    remove(path);
    for (int16_t v : s.values) s.peak = std::max(s.peak, std::abs(static_cast<int>(v)));
    return s;
}

double dbfs(double v) { return 20 * std::log10(v / 32768.0); }

}  // namespace

// A large grenade into a group of four soldiers as the next shot leaves the
// gun: each cry may be either, and identical cries add in phase.
TEST(SoundMix, TheLoudestGroupReachesTheDeviceUnclipped) {
    test_support::open_display(false);
    for (const char* shot : {"gunfire.wav", "autocannon.wav"}) {
        for (int first_cries = 0; first_cries <= 4; first_cries++) {
            std::vector<const char*> group = {"expl2.wav", shot};
            for (int k = 0; k < 4; k++) group.push_back(k < first_cries ? "scream1.wav" : "scream2.wav");
            Stream s = render(group);
            const std::string what = std::string("expl2, ") + shot + ", " + std::to_string(first_cries) +
                                     " of scream1 and " + std::to_string(4 - first_cries) + " of scream2";
            ASSERT_GT(s.values.size(), 2u * 22050) << what << ": no stream written";
            long clipped = 0;
            for (int16_t v : s.values) clipped += v >= 32767 || v <= -32767;
            EXPECT_EQ(clipped, 0) << what << ": peak " << dbfs(s.peak) << " dBFS";
            // The group did sound, and loud: no quiet mix passes for a clean one.
            EXPECT_GT(dbfs(s.peak), -6.0) << what;
            printf("%s: peak %.2f dBFS\n", what.c_str(), dbfs(s.peak));
        }
    }
}

// The fixture the clip count must catch: a group that passes full scale at
// the game's volume (five large blasts on one sample) comes out clipped.
TEST(SoundMix, AGroupPastFullScaleComesOutClipped) {
    test_support::open_display(false);
    Stream s = render({"expl2.wav", "expl2.wav", "expl2.wav", "expl2.wav", "expl2.wav"});
    ASSERT_FALSE(s.values.empty());
    long clipped = 0;
    for (int16_t v : s.values) clipped += v >= 32767 || v <= -32767;
    EXPECT_GT(clipped, 0) << "peak " << dbfs(s.peak) << " dBFS";
}
