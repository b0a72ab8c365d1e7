// The game's icon as tools/mkicon writes it: well-formed PNGs that another
// decoder (ImageMagick's) reads back, one picture at every size, and a
// window-icon header that holds the same 32 px pixels.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kestrin_icon32.h"
#include "support.h"

namespace {

const std::string ICON_DIR = std::string(KESTRIN_BINARY_DIR) + "/icons";
constexpr int SIZES[] = {32, 64, 128, 256};

std::string png_path(const std::string& dir, int size) { return dir + "/kestrin-" + std::to_string(size) + ".png"; }

std::vector<uint8_t> read_all(const std::string& path) {
    std::vector<uint8_t> v;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        int c;
        while ((c = fgetc(f)) != EOF) v.push_back(static_cast<uint8_t>(c));
        fclose(f);
    }
    return v;
}

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Bitwise CRC-32, written apart from the tool's table-driven one.
uint32_t crc_bitwise(const uint8_t* p, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; i++) {
        c ^= p[i];
        for (int b = 0; b < 8; b++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

struct Chunk {
    std::string type;
    uint32_t length;
    bool crc_ok;
};

// The chunks of a PNG file; empty when the signature is wrong.
std::vector<Chunk> chunks(const std::vector<uint8_t>& f, std::vector<uint8_t>* ihdr) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<Chunk> out;
    if (f.size() < 8 || !std::equal(sig, sig + 8, f.begin())) return out;
    size_t pos = 8;
    while (pos + 12 <= f.size()) {
        uint32_t len = be32(&f[pos]);
        if (pos + 12 + len > f.size()) break;
        Chunk c{std::string(f.begin() + pos + 4, f.begin() + pos + 8), len,
                crc_bitwise(&f[pos + 4], len + 4) == be32(&f[pos + 8 + len])};
        if (c.type == "IHDR" && ihdr) ihdr->assign(f.begin() + pos + 8, f.begin() + pos + 8 + len);
        out.push_back(c);
        pos += 12 + len;
    }
    return out;
}

// RGBA pixels as ImageMagick decodes the file; empty when it cannot.
std::vector<uint8_t> decode(const std::string& path, int size) {
    std::string cmd = "convert 'png:" + path + "' -depth 8 rgba:- 2>/dev/null";
    std::vector<uint8_t> px;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        int c;
        while ((c = fgetc(p)) != EOF) px.push_back(static_cast<uint8_t>(c));
        if (pclose(p) != 0) px.clear();
    }
    if (px.size() != static_cast<size_t>(size) * size * 4) px.clear();
    return px;
}

const uint8_t* at(const std::vector<uint8_t>& px, int size, int x, int y) { return &px[(static_cast<size_t>(y) * size + x) * 4]; }

}  // namespace

TEST(Icon, EverySizeIsAWellFormedRgbaPng) {
    SKIP_UNLESS_DATA_TOOLS();
    for (int size : SIZES) {
        std::string path = png_path(ICON_DIR, size);
        std::vector<uint8_t> ihdr;
        std::vector<Chunk> cs = chunks(read_all(path), &ihdr);
        ASSERT_GE(cs.size(), 3u) << path << ": not a PNG";
        EXPECT_EQ(cs.front().type, "IHDR") << path;
        EXPECT_EQ(cs.back().type, "IEND") << path;
        EXPECT_EQ(cs.back().length, 0u) << path;
        for (const Chunk& c : cs) EXPECT_TRUE(c.crc_ok) << path << ": bad CRC on " << c.type;
        ASSERT_EQ(ihdr.size(), 13u) << path;
        EXPECT_EQ(be32(&ihdr[0]), static_cast<uint32_t>(size)) << path;
        EXPECT_EQ(be32(&ihdr[4]), static_cast<uint32_t>(size)) << path;
        EXPECT_EQ(ihdr[8], 8) << path << ": bit depth";
        EXPECT_EQ(ihdr[9], 6) << path << ": colour type RGBA";
        EXPECT_EQ(ihdr[12], 0) << path << ": interlace";

        std::vector<uint8_t> px = decode(path, size);
        ASSERT_FALSE(px.empty()) << path << ": ImageMagick cannot decode it";
        // A rounded tile: the corners are clear, the inside is opaque.
        for (int c = 0; c < 4; c++) {
            int x = (c & 1) ? size - 1 : 0, y = (c & 2) ? size - 1 : 0;
            EXPECT_EQ(at(px, size, x, y)[3], 0) << path << " corner " << x << "," << y;
        }
        int opaque = 0;
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) opaque += at(px, size, x, y)[3] == 255;
        EXPECT_GT(opaque, size * size * 9 / 10) << path;
        EXPECT_EQ(at(px, size, size / 2, size / 2)[3], 255) << path;
    }
}

// Every size is drawn afresh from the same shapes: scaled down, the largest
// must look like each smaller one, and each shows the green crosshair on
// the grass.
TEST(Icon, EverySizeShowsThePicture) {
    SKIP_UNLESS_DATA_TOOLS();
    const int big = 256;
    std::vector<uint8_t> ref = decode(png_path(ICON_DIR, big), big);
    ASSERT_FALSE(ref.empty());
    for (int size : SIZES) {
        std::vector<uint8_t> px = decode(png_path(ICON_DIR, size), size);
        ASSERT_FALSE(px.empty()) << size;
        const int f = big / size;
        double diff = 0;
        int crosshair = 0, grass = 0;
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                // Box filter over premultiplied colour, as a resampler would.
                double sum[4] = {0, 0, 0, 0};
                for (int sy = 0; sy < f; sy++)
                    for (int sx = 0; sx < f; sx++) {
                        const uint8_t* p = at(ref, big, x * f + sx, y * f + sy);
                        for (int i = 0; i < 3; i++) sum[i] += p[i] * p[3] / 255.0;
                        sum[3] += p[3];
                    }
                const uint8_t* q = at(px, size, x, y);
                for (int i = 0; i < 3; i++) diff += std::fabs(sum[i] / (f * f) - q[i] * q[3] / 255.0);
                diff += std::fabs(sum[3] / (f * f) - q[3]);
                if (q[3] == 255 && q[1] > 200 && q[0] < 160 && q[2] < 160) crosshair++;
                if (q[3] == 255 && q[1] > q[0] && q[1] > q[2] + 30 && q[1] < 140) grass++;
            }
        double mean = diff / (size * size * 4.0);
        EXPECT_LT(mean, 14.0) << size << " px differs from the 256 px picture";
        EXPECT_GT(crosshair, size * size / 80) << size << " px: the crosshair is missing";
        EXPECT_GT(grass, size * size / 4) << size << " px: the grass is missing";
    }
}

// The window icon compiled into the game is the 32 px file's picture, and
// its mask clears exactly the pixels that are less than half opaque.
TEST(Icon, WindowIconHeaderHoldsThe32PxPicture) {
    SKIP_UNLESS_DATA_TOOLS();
    static_assert(ICON32_SIZE == 32, "the window icon is 32 x 32");
    std::vector<uint8_t> px = decode(png_path(ICON_DIR, 32), 32);
    ASSERT_FALSE(px.empty());
    int differ = 0, mask_wrong = 0, masked = 0;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            const uint8_t* p = at(px, 32, x, y);
            uint32_t want = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            differ += icon32_argb[y * 32 + x] != want;
            bool bit = icon32_mask[y * 4 + x / 8] & (0x80 >> (x % 8));
            mask_wrong += bit != (p[3] >= 128);
            masked += !bit;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(mask_wrong, 0);
    EXPECT_GT(masked, 0) << "the rounded corners are see-through";
    EXPECT_LT(masked, 32 * 32 / 10);
}

TEST(Icon, GeneratorIsDeterministic) {
    SKIP_UNLESS_DATA_TOOLS();
#ifdef KESTRIN_ICON_TOOL
    char dir[] = "/tmp/kestrin_icon_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string cmd = std::string(KESTRIN_ICON_TOOL) + " " + dir + " > /dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::vector<std::string> files = {"kestrin_icon32.h"};
    for (int size : SIZES) files.push_back("kestrin-" + std::to_string(size) + ".png");
    for (const std::string& f : files) {
        std::string a = ICON_DIR + "/" + f, b = std::string(dir) + "/" + f;
        EXPECT_EQ(system(("cmp -s " + a + " " + b).c_str()), 0) << f;
        remove(b.c_str());
    }
    rmdir(dir);
#endif
}

// A directory it cannot write to is named on standard output, with a
// failing exit status, and nothing goes to standard error.
TEST(Icon, UnwritableDirectoryIsReported) {
    SKIP_UNLESS_DATA_TOOLS();
#ifdef KESTRIN_ICON_TOOL
    char dir[] = "/tmp/kestrin_icon_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string target = std::string(dir) + "/file";
    FILE* f = fopen(target.c_str(), "w");  // a file where the directory should be
    ASSERT_NE(f, nullptr);
    fclose(f);
    std::string out = std::string(dir) + "/out.txt", err = std::string(dir) + "/err.txt";
    std::string cmd = std::string(KESTRIN_ICON_TOOL) + " " + target + " > " + out + " 2> " + err;
    int rc = system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1) << rc;
    std::vector<uint8_t> said = read_all(out);
    std::string text(said.begin(), said.end());
    EXPECT_NE(text.find("mkicon: cannot write " + target + "/kestrin-32.png"), std::string::npos) << text;
    EXPECT_TRUE(read_all(err).empty());
    remove(out.c_str());
    remove(err.c_str());
    remove(target.c_str());
    rmdir(dir);
#endif
}
