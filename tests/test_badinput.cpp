// Bad data files, end to end against the real binary: each missing in
// turn, a truncated picture, text posing as a picture, a sound that is not
// one. The game must say which file, end with status 1, report the
// resources it held at that moment, and write nothing to the chart.
#include <gtest/gtest.h>
#include <dirent.h>

#include <string>
#include <vector>

#include "process.h"

namespace {

struct DataFile {
    const char* dir;
    const char* name;
    int images_before, fonts_before, sounds_before;  // counters when it fails
};

// In load order. The two created surfaces count as images after icons.bmp;
// ft_red.bmp is read twice, so the first font fails on it.
constexpr DataFile kDataFiles[] = {
    {"gfx", "ground.bmp", 0, 0, 0},     {"gfx", "particles.bmp", 1, 0, 0},
    {"gfx", "crater.bmp", 2, 0, 0},     {"gfx", "small_crater.bmp", 3, 0, 0},
    {"gfx", "units.bmp", 4, 0, 0},      {"gfx", "trees.bmp", 5, 0, 0},
    {"gfx", "shots.bmp", 6, 0, 0},      {"gfx", "ammo.bmp", 7, 0, 0},
    {"gfx", "logo.bmp", 8, 0, 0},       {"gfx", "icons.bmp", 9, 0, 0},
    {"gfx", "cursors.bmp", 12, 0, 0},   {"gfx", "gun.bmp", 13, 0, 0},
    {"gfx", "ft_red.bmp", 14, 0, 0},    {"gfx", "ft_yellow.bmp", 16, 2, 0},
    {"gfx", "ft_red14.bmp", 17, 3, 0},  {"gfx", "ft_neon.bmp", 18, 4, 0},
    {"sounds", "expl1.wav", 19, 5, 0},  {"sounds", "expl2.wav", 19, 5, 1},
    {"sounds", "expl3.wav", 19, 5, 2},  {"sounds", "autocannon.wav", 19, 5, 3},
    {"sounds", "gunfire.wav", 19, 5, 4}, {"sounds", "scream1.wav", 19, 5, 5},
    {"sounds", "scream2.wav", 19, 5, 6}, {"sounds", "click.wav", 19, 5, 7},
    {"sounds", "highlight.wav", 19, 5, 8},
};

// A data directory of links to the real files, one of them left out or
// replaced by `replacement` (when given).
std::string data_farm(const DataFile& changed, const std::string* replacement) {
    std::string root = files::temp_dir("data");
    for (const char* dir : {"gfx", "sounds"}) {
        std::string src = std::string(KESTRIN_DATA_DIR) + "/" + dir;
        std::string dst = root + "/" + dir;
        mkdir(dst.c_str(), 0755);
        DIR* d = opendir(src.c_str());
        if (!d) continue;
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            if (name == changed.name && std::string(dir) == changed.dir) continue;
            if (symlink((src + "/" + name).c_str(), (dst + "/" + name).c_str()) != 0) abort();
        }
        closedir(d);
    }
    if (replacement) files::write(root + "/" + changed.dir + "/" + changed.name, *replacement);
    return root;
}

struct Outcome {
    process::Child child;
    std::string home;
};

Outcome run_game(const std::string& data_dir) {
    Outcome o;
    o.home = files::temp_dir("home");
    process::Options opt;
    opt.cwd = data_dir;
    opt.env = {{"HOME", o.home}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
    opt.timeout_ms = 20000;
    o.child = process::run(KESTRIN_GAME_BINARY, opt);
    return o;
}

std::string counters(int images, int fonts, int sounds) {
    return std::to_string(images) + " images deleted\n" + std::to_string(fonts) + " fonts deleted\n" +
           std::to_string(sounds) + " sounds deleted\n";
}

void expect_failed_load(const Outcome& o, const DataFile& f) {
    const std::string& out = o.child.output;
    std::string path = std::string("./") + f.dir + "/" + f.name;
    EXPECT_FALSE(o.child.timed_out);
    EXPECT_EQ(process::exit_code(o.child), 1) << out;
    EXPECT_EQ(out.rfind("KESTRIN v1.0.2\n", 0), 0u) << "the banner comes first:\n" << out;
    // The failing file's line is the last resource line, followed by SDL's reason.
    size_t at = out.find("loading " + path + " ... ");
    ASSERT_NE(at, std::string::npos) << out;
    size_t line_end = out.find('\n', at);
    ASSERT_NE(line_end, std::string::npos);
    std::string line = out.substr(at, line_end - at);
    EXPECT_EQ(line.find(" ... ok"), std::string::npos) << line;
    EXPECT_GT(line.size(), ("loading " + path + " ... ").size()) << "no reason given: " << line;
    EXPECT_NE(out.find(counters(f.images_before, f.fonts_before, f.sounds_before)), std::string::npos)
        << "counters for " << f.name << ":\n" << out;
    EXPECT_EQ(access((o.home + "/.kestrin.hscr").c_str(), F_OK), -1) << "the chart was written";
}

class MissingFile : public ::testing::TestWithParam<DataFile> {};

TEST_P(MissingFile, EndsWithStatusOneAndTheCountersAsTheyStood) {
    const DataFile& f = GetParam();
    Outcome o = run_game(data_farm(f, nullptr));
    expect_failed_load(o, f);
}

INSTANTIATE_TEST_SUITE_P(EveryDataFile, MissingFile, ::testing::ValuesIn(kDataFiles),
                         [](const ::testing::TestParamInfo<DataFile>& i) {
                             std::string n = i.param.name;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(DamagedFile, TruncatedPictureTextPictureAndFalseSound) {
    std::string ground = files::read(std::string(KESTRIN_DATA_DIR) + "/gfx/ground.bmp");
    ASSERT_GT(ground.size(), 1000u);
    std::string truncated = ground.substr(0, ground.size() / 3);
    std::string text = "this is not a picture\n";
    std::string not_wav = "RIFF\x10\0\0\0WAVEjunkjunkjunkjunk";
    struct Case {
        DataFile file;
        std::string content;
    } cases[] = {
        {kDataFiles[0], truncated},
        {kDataFiles[4], text},
        {kDataFiles[12], text},
        {kDataFiles[16], not_wav},
        {kDataFiles[24], text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.name);
        Outcome o = run_game(data_farm(c.file, &c.content));
        expect_failed_load(o, c.file);
    }
}

}  // namespace
