// Bad data files, end to end against the real binary: each missing in
// turn, a truncated picture, text posing as a picture, a sound that is not
// one, and crafted headers SDL would take (pictures smaller than the game's
// frames, of no size or absurd size; samples its converter crashes on). The
// game must say which file and why, end with status 1, report the resources
// it held at that moment, and write nothing to the chart.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "process.h"
#include "support.h"
#include "test_data_fixture.h"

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
    SKIP_UNLESS_IT_CAN_START("the game");
    const DataFile& f = GetParam();
    Outcome o = run_game(data_farm(f, nullptr));
    expect_failed_load(o, f);
}

// A test name from any text: letters and digits kept, the rest '_'.
std::string test_name(std::string n) {
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(EveryDataFile, MissingFile, ::testing::ValuesIn(kDataFiles),
                         [](const ::testing::TestParamInfo<DataFile>& i) { return test_name(i.param.name); });

TEST(DamagedFile, TruncatedPictureTextPictureAndFalseSound) {
    SKIP_UNLESS_IT_CAN_START("the game");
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

const DataFile& data_file(const char* name) {
    for (const DataFile& f : kDataFiles)
        if (std::string(f.name) == name) return f;
    abort();
}

struct Crafted {
    const char* what;
    const char* file;
    std::string content;
    const char* reason;
};

std::string format_chunk(int tag, int channels, uint32_t rate, int bits) {
    return fixture::chunk("fmt ", fixture::wav_format(tag, channels, rate, bits));
}

std::string with_samples(const std::string& format) {
    return fixture::riff_wave(format + fixture::chunk("data", std::string(2000, '\x40')));
}

const Crafted kCrafted[] = {
    {"zero width", "ammo.bmp", fixture::bmp(0, 66), "picture of 0x66 pixels, needs at least 1x6"},
    {"zero height", "ground.bmp", fixture::bmp(640, 0), "picture of 640x0 pixels, needs at least 1x1"},
    {"negative width", "gun.bmp", fixture::bmp(-216, 30), "picture of -216x30 pixels, needs at least 9x1"},
    {"negative height", "particles.bmp", fixture::bmp(48, -36),
     "picture of 48x-36 pixels, needs at least 48x36"},
    {"most negative height", "particles.bmp", fixture::bmp(48, INT32_MIN),
     "picture of 48x-2147483648 pixels, needs at least 48x36"},
    {"absurd width", "logo.bmp", fixture::bmp(100000, 100),
     "picture of 100000x100 pixels, at most 8192x8192"},
    {"absurd height", "cursors.bmp", fixture::bmp(100, 1000000),
     "picture of 100x1000000 pixels, at most 8192x8192"},
    {"units a column short", "units.bmp", fixture::bmp(59, 150),
     "picture of 59x150 pixels, needs at least 60x150"},
    {"trees a row short", "trees.bmp", fixture::bmp(38, 45), "picture of 38x45 pixels, needs at least 38x46"},
    {"shots a column short", "shots.bmp", fixture::bmp(9, 12),
     "picture of 9x12 pixels, needs at least 10x12"},
    {"icons a row short", "icons.bmp", fixture::bmp(90, 29), "picture of 90x29 pixels, needs at least 90x30"},
    {"gun with fewer columns than frames, core header", "gun.bmp", fixture::bmp(8, 30, -1, true),
     "picture of 8x30 pixels, needs at least 9x1"},
    {"header cut short", "ammo.bmp", fixture::bmp(30, 66).substr(0, 40), "BMP header cut short"},
    {"font too narrow for its marker runs", "ft_yellow.bmp", fixture::bmp(188, 25),
     "picture of 188x25 pixels, needs at least 189x2"},
    {"no channels", "expl1.wav", with_samples(format_chunk(1, 0, 22050, 16)), "0 channels, needs 1 or 2"},
    {"three channels", "expl2.wav", with_samples(format_chunk(1, 3, 22050, 16)), "3 channels, needs 1 or 2"},
    {"0 Hz", "expl3.wav", with_samples(format_chunk(1, 1, 0, 16)), "rate of 0 Hz, needs 1000 to 384000"},
    {"rate past 2^31", "autocannon.wav", with_samples(format_chunk(1, 2, 0x80000000u, 8)),
     "rate of 2147483648 Hz, needs 1000 to 384000"},
    {"12 bits", "gunfire.wav", with_samples(format_chunk(1, 1, 22050, 12)),
     "12 bits per sample, needs 8 or 16"},
    {"ADPCM without channels", "scream1.wav", with_samples(format_chunk(2, 0, 22050, 4)),
     "sample format 0x0002, needs PCM (0x0001)"},
    {"float samples", "scream2.wav", with_samples(format_chunk(3, 1, 22050, 32)),
     "sample format 0x0003, needs PCM (0x0001)"},
    {"short format chunk", "click.wav",
     with_samples(fixture::chunk("fmt ", fixture::wav_format(1, 1, 22050, 16).substr(0, 14))),
     "format chunk of 14 bytes, needs 16"},
    {"no format chunk", "highlight.wav", with_samples(""), "no format chunk"},
};

void PrintTo(const Crafted& c, std::ostream* os) {
    *os << c.what << " as " << c.file;
}

class CraftedFile : public ::testing::TestWithParam<Crafted> {};

TEST_P(CraftedFile, EndsWithItsLoadingLineAndReason) {
    SKIP_UNLESS_IT_CAN_START("the game");
    const Crafted& c = GetParam();
    const DataFile& f = data_file(c.file);
    Outcome o = run_game(data_farm(f, &c.content));
    expect_failed_load(o, f);
    const std::string line = std::string("loading ./") + f.dir + "/" + f.name + " ... " + c.reason + "\n";
    EXPECT_NE(o.child.output.find(line), std::string::npos) << o.child.output;
}

INSTANTIATE_TEST_SUITE_P(DamagedFile, CraftedFile, ::testing::ValuesIn(kCrafted),
                         [](const ::testing::TestParamInfo<Crafted>& i) { return test_name(i.param.what); });

}  // namespace

namespace {

// Anything but a regular file in a data file's place is refused with its
// loading line and the reason, at once: the open of a FIFO would otherwise
// wait for a writer for ever, and a device would feed the loader anything.
TEST(NotAFile, FifoDeviceOrDirectoryIsRefusedAtOnce) {
    SKIP_UNLESS_IT_CAN_START("the game");
    enum Kind { FIFO, DEVICE, DIRECTORY };
    const struct {
        const char* what;
        Kind kind;
        const char* file;
        const char* reason;
        const char* device = nullptr;  // the link's target
    } cases[] = {
        {"a FIFO as the first picture", FIFO, "ground.bmp", "not a regular file"},
        {"a FIFO as the last sound", FIFO, "highlight.wav", "not a regular file"},
        {"a link to /dev/zero", DEVICE, "logo.bmp", "not a regular file", "/dev/zero"},
        {"a link to /dev/null", DEVICE, "scream1.wav", "not a regular file", "/dev/null"},
        {"a directory", DIRECTORY, "units.bmp", "Is a directory"},
        {"a directory among the sounds", DIRECTORY, "expl1.wav", "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DataFile& f = data_file(c.file);
        const std::string root = data_farm(f, nullptr);
        const std::string path = root + "/" + f.dir + "/" + f.name;
        switch (c.kind) {
        case FIFO:
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
            break;
        case DEVICE:
            ASSERT_EQ(symlink(c.device, path.c_str()), 0);
            break;
        case DIRECTORY:
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
            break;
        }
        Outcome o = run_game(root);
        expect_failed_load(o, f);
        const std::string line = std::string("loading ./") + f.dir + "/" + f.name + " ... " + c.reason + "\n";
        EXPECT_NE(o.child.output.find(line), std::string::npos) << o.child.output;
    }
}

}  // namespace
