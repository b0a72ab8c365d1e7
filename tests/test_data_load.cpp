// data_load as a whole process: a child opens the headless display and
// mixer, registers the release at exit as the shell does, and loads from a
// data directory of links with one file left out or replaced. The child's
// whole output and its exit status are compared with what the load must
// print: one line per resource, SDL's reason for a failure, and the three
// counters as they stood; the loader's own reason where it refuses a
// picture or a sample SDL would take. Run on the tiny fixture data and on
// the game's generated data.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "data/data_headers.h"
#include "support.h"
#include "test_data_fixture.h"

namespace {

enum Kind { IMAGE, CREATED, FONT, SOUND };

struct Resource {
    Kind kind;
    const char* file;  // nullptr for the created sheets
};

// Load order.
constexpr Resource LOAD_ORDER[] = {
    {IMAGE, "ground.bmp"},    {IMAGE, "particles.bmp"},  {IMAGE, "crater.bmp"},
    {IMAGE, "small_crater.bmp"}, {IMAGE, "units.bmp"},   {IMAGE, "trees.bmp"},
    {IMAGE, "shots.bmp"},     {IMAGE, "ammo.bmp"},       {IMAGE, "logo.bmp"},
    {IMAGE, "icons.bmp"},     {CREATED, nullptr},        {CREATED, nullptr},
    {IMAGE, "cursors.bmp"},   {IMAGE, "gun.bmp"},        {FONT, "ft_red.bmp"},
    {FONT, "ft_red.bmp"},     {FONT, "ft_yellow.bmp"},   {FONT, "ft_red14.bmp"},
    {FONT, "ft_neon.bmp"},    {SOUND, "expl1.wav"},      {SOUND, "expl2.wav"},
    {SOUND, "expl3.wav"},     {SOUND, "autocannon.wav"}, {SOUND, "gunfire.wav"},
    {SOUND, "scream1.wav"},   {SOUND, "scream2.wav"},    {SOUND, "click.wav"},
    {SOUND, "highlight.wav"},
};
constexpr int RESOURCES = sizeof LOAD_ORDER / sizeof LOAD_ORDER[0];

std::string progress(const Resource& r) {
    switch (r.kind) {
    case CREATED: return "creating 640x480 bitmap ... ";
    case SOUND: return std::string("loading ./sounds/") + r.file + " ... ";
    default: return std::string("loading ./gfx/") + r.file + " ... ";
    }
}

std::string counters(int images, int fonts, int sounds) {
    return std::to_string(images) + " images deleted\n" + std::to_string(fonts) + " fonts deleted\n" +
           std::to_string(sounds) + " sounds deleted\n";
}

// Everything printed before resource `upto` starts, and the counters then.
std::string lines_before(int upto, int* images, int* fonts, int* sounds) {
    std::string out;
    *images = *fonts = *sounds = 0;
    for (int i = 0; i < upto; i++) {
        out += progress(LOAD_ORDER[i]) + "ok\n";
        if (LOAD_ORDER[i].kind == SOUND) ++*sounds;
        else ++*images;
        if (LOAD_ORDER[i].kind == FONT) ++*fonts;
    }
    return out;
}

struct Outcome {
    int status = -1;  // exit code, -1 when killed
    std::string out;
};

void close_sdl() {
    Mix_CloseAudio();
    SDL_Quit();
}

// Loads in a child whose working directory is `dir`.
Outcome load_in_child(const std::string& dir) {
    const std::string out_path = dir + "/stdout.txt";
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 1) < 0 || chdir(dir.c_str()) != 0) _exit(126);
        test_support::open_display();
        // As the shell does it: the release runs first at exit, SDL goes after.
        atexit(close_sdl);
        atexit(data_delete);
        data_load();
        exit(0);
    }
    Outcome o;
    int status = 0;
    waitpid(pid, &status, 0);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = files::read(out_path);
    return o;
}

const char* subdir(const char* file) {
    return std::string(file).find(".wav") != std::string::npos ? "sounds" : "gfx";
}

// A data directory of links into `source`, with `file` left out, or
// replaced by `content` when that is given.
std::string farm(const std::string& source, const char* file, const std::string* content) {
    const std::string root = files::temp_dir("data-farm");
    for (const char* sub : {"gfx", "sounds"}) {
        const std::string from = source + "/" + sub, to = root + "/" + sub;
        mkdir(to.c_str(), 0755);
        DIR* d = opendir(from.c_str());
        if (!d) continue;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || (file && name == file)) continue;
            if (symlink((from + "/" + name).c_str(), (to + "/" + name).c_str()) != 0) abort();
        }
        closedir(d);
    }
    if (file && content) files::write(root + "/" + subdir(file) + "/" + file, *content);
    return root;
}

std::string fixture_dir;

std::string fixture_source() {
    if (fixture_dir.empty()) {
        fixture_dir = files::temp_dir("data-source");
        fixture::write_data_dir(fixture_dir);
    }
    return fixture_dir;
}

// Only the parent reaches this; the children end inside their test.
struct RemoveFixture : ::testing::Environment {
    void TearDown() override {
        if (!fixture_dir.empty()) fixture::remove_tree(fixture_dir);
    }
};
const auto* remove_fixture = ::testing::AddGlobalTestEnvironment(new RemoveFixture);

std::string source_dir(const std::string& which) {
    return which == "fixture" ? fixture_source() : std::string(KESTRIN_DATA_DIR);
}

class Load : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        source = source_dir(GetParam());
        ASSERT_EQ(access((source + "/gfx/ground.bmp").c_str(), R_OK), 0)
            << source << " holds no data: build the gamedata target first";
    }
    void TearDown() override {
        for (const std::string& d : farms) fixture::remove_tree(d);
    }
    Outcome run(const char* file, const std::string* content) {
        farms.push_back(farm(source, file, content));
        return load_in_child(farms.back());
    }
    std::string source;
    std::vector<std::string> farms;
};

TEST_P(Load, ACompleteLoadPrintsEveryLineAndReleasesEverything) {
    const Outcome o = run(nullptr, nullptr);
    int images, fonts, sounds;
    const std::string want = lines_before(RESOURCES, &images, &fonts, &sounds);
    ASSERT_EQ(images, 19);
    ASSERT_EQ(fonts, 5);
    ASSERT_EQ(sounds, 9);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, want + counters(19, 5, 9));
}

// Every file the load reads, and nothing else, makes a directory the
// game's data; what each file holds is the loader's business.
TEST_P(Load, TheDataDirectoryHoldsEveryFileTheLoadReads) {
    farms.push_back(farm(source, nullptr, nullptr));
    EXPECT_TRUE(data_dir_holds_all(farms.back()));
    const std::string text = "not what the game wrote\n";
    for (const Resource& r : LOAD_ORDER) {
        if (!r.file) continue;
        SCOPED_TRACE(r.file);
        farms.push_back(farm(source, r.file, nullptr));
        EXPECT_FALSE(data_dir_holds_all(farms.back()));
        farms.push_back(farm(source, r.file, &text));
        EXPECT_TRUE(data_dir_holds_all(farms.back()));
    }
}

// Every picture the load opens has its own row in the table of sizes (the
// 1x1 a name outside it would get checks nothing), and every row is opened:
// the names are read from what the load printed.
TEST_P(Load, EveryPictureLoadedHasItsRowInTheSizeTable) {
    const Outcome o = run(nullptr, nullptr);
    ASSERT_EQ(o.status, 0) << o.out;
    const std::string prefix = "loading ./gfx/", suffix = " ... ";
    std::vector<bool> opened(DATA_IMAGE_FILES, false);
    int pictures = 0;
    for (size_t at = o.out.find(prefix); at != std::string::npos; at = o.out.find(prefix, at + 1)) {
        const size_t from = at + prefix.size(), end = o.out.find(suffix, from);
        ASSERT_NE(end, std::string::npos) << o.out;
        const std::string name = o.out.substr(from, end - from);
        pictures++;
        int row = -1;
        for (int i = 0; i < DATA_IMAGE_FILES; i++)
            if (name == data_image_needs[i].file) row = i;
        EXPECT_GE(row, 0) << name << " is loaded but has no row";
        if (row >= 0) opened[row] = true;
    }
    EXPECT_EQ(pictures, 17);  // ft_red.bmp twice
    for (int i = 0; i < DATA_IMAGE_FILES; i++)
        EXPECT_TRUE(opened[i]) << data_image_needs[i].file << " is never loaded";
}

// One resource that cannot be had: the load stops right there, names the
// file, gives SDL's reason on the same line, and the release at exit reports
// exactly what had been loaded before it.
struct Failure {
    const char* name;
    int index;  // into LOAD_ORDER
    const char* content;  // nullptr: the file is missing
    size_t keep;  // with content "": keep this fraction (1/keep) of the real file
    std::string crafted = "";      // with content "": these bytes instead
    const char* reason = nullptr;  // the loader's own reason, when it gives one
};

constexpr const char* TEXT = "this is not a picture\n";

const Failure FAILURES[] = {
    {"missing ground.bmp: nothing held yet", 0, nullptr, 0},
    {"missing highlight.wav: everything but the last sound", 27, nullptr, 0},
    {"truncated units.bmp", 4, "", 3},
    {"text as trees.bmp", 5, TEXT, 0},
    {"text as gun.bmp, after the created sheets", 13, TEXT, 0},
    {"text as ft_yellow.bmp: two fonts made", 16, TEXT, 0},
    {"text as expl1.wav", 19, TEXT, 0},
    {"missing scream2.wav", 25, nullptr, 0},
    // A row or a column less than the game cuts from the sheet; samples
    // that SDL's converter would crash on.
    {"units.bmp a row short", 4, "", 0, fixture::bmp(60, 149),
     "picture of 60x149 pixels, needs at least 60x150"},
    {"cursors.bmp a frame short", 12, "", 0, fixture::bmp(3, 25),
     "picture of 3x25 pixels, needs at least 4x1"},
    {"ft_red14.bmp without glyph rows", 17, "", 0, fixture::bmp(1072, 1),
     "picture of 1072x1 pixels, needs at least 189x2"},
    {"expl1.wav without channels", 19, "", 0, fixture::wav(64, 0), "0 channels, needs 1 or 2"},
    {"highlight.wav at 0 Hz", 27, "", 0, fixture::wav(64, 1, 0), "rate of 0 Hz, needs 1000 to 384000"},
};

TEST_P(Load, AFailureEndsWithStatusOneAndTheCountersAsTheyStood) {
    for (const Failure& f : FAILURES) {
        SCOPED_TRACE(f.name);
        const char* file = LOAD_ORDER[f.index].file;
        std::string content;
        if (!f.crafted.empty()) {
            content = f.crafted;
        } else if (f.content && f.keep) {
            const std::string whole = files::read(source + "/gfx/" + file);
            ASSERT_GT(whole.size(), 100u);
            content = whole.substr(0, whole.size() / f.keep);
        } else if (f.content) {
            content = f.content;
        }
        const Outcome o = run(file, f.content ? &content : nullptr);
        EXPECT_EQ(o.status, 1) << o.out;

        int images, fonts, sounds;
        const std::string before = lines_before(f.index, &images, &fonts, &sounds) + progress(LOAD_ORDER[f.index]);
        const std::string after = counters(images, fonts, sounds);
        ASSERT_EQ(o.out.substr(0, before.size()), before) << o.out;
        ASSERT_GE(o.out.size(), before.size() + after.size());
        EXPECT_EQ(o.out.substr(o.out.size() - after.size()), after) << o.out;
        // Between them: SDL's reason, one line.
        const std::string reason = o.out.substr(before.size(), o.out.size() - before.size() - after.size());
        ASSERT_GE(reason.size(), 2u) << "no reason given:\n" << o.out;
        EXPECT_EQ(reason.back(), '\n');
        EXPECT_EQ(reason.find('\n'), reason.size() - 1) << reason;
        EXPECT_NE(reason.substr(0, 2), "ok") << reason;
        if (f.reason) {
            EXPECT_EQ(reason, std::string(f.reason) + "\n");
        }
    }
}

// Files unlike the game's own that SDL reads correctly still load: each
// replaces one file, and the load prints every line and ends with status 0.
TEST_P(Load, OddButSoundFilesLoadInFull) {
    const std::string list_first =
        fixture::riff_wave(fixture::chunk("LIST", std::string(30, 'i')) +
                           fixture::chunk("fmt ", fixture::wav_format(1, 1, 22050, 16)) +
                           fixture::chunk("data", std::string(200, '\0')));
    const std::string extended_format = fixture::riff_wave(
        fixture::chunk("fmt ", fixture::wav_format(1, 2, 44100, 16) + std::string(2, '\0')) +
        fixture::chunk("data", std::string(400, '\0')));
    const struct {
        const char* file;
        std::string content;
    } rows[] = {
        {"gun.bmp", fixture::bmp(216, 30, -1, true)},  // the 12-byte header with 16-bit sizes
        {"units.bmp", fixture::bmp(60, 150)},
        {"ground.bmp", fixture::bmp_bitfields(16, 8)},  // colour masks after the header
        {"expl1.wav", list_first},
        {"click.wav", extended_format},
        {"expl2.wav", fixture::wav(300, 2, 11025, 8)},
        {"expl3.wav", fixture::wav(30, 1, DATA_WAV_RATE_MIN, 8)},
        {"scream1.wav", fixture::wav(3000, 2, DATA_WAV_RATE_MAX, 16)},
    };
    int images, fonts, sounds;
    std::string want = lines_before(RESOURCES, &images, &fonts, &sounds);
    want += counters(images, fonts, sounds);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        const Outcome o = run(r.file, &r.content);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Data, Load, ::testing::Values("fixture", "generated"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
