// The C library as the game links it, held against what the host's glibc
// gave for the same arguments (tests/reference.cpp wrote it): rand() from
// many seeds, tan and cos at the gun's elevation, the gun's frame at every
// aim by atan. On the desktop and the console that library is glibc; in the
// browser build it is the stand-ins of gp2x_libc.cpp, which are also held
// to correct rounding where a wider long double can tell.
#include <gtest/gtest.h>

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "battlefield/bfield.h"
#include "gp2x_joystick/gp2x_seams.h"
#include "main/kestrin.h"
#include "reference_cases.h"

namespace {

struct Reference {
    std::map<unsigned, uint64_t> rand_hash;
    double gun = 0, gun_tan = 0, gun_cos = 0;
    struct Elevation {
        double a, tan, cos;
    };
    std::vector<Elevation> elevations;
    uint64_t frames = 0;
    struct Aim {
        int x, y, frame;
        double atan;
    };
    std::vector<Aim> aims;
};

double hex(const std::string& s) {
    return strtod(s.c_str(), nullptr);
}

const Reference& reference_file() {
    static Reference r;
    static bool read = false;
    if (read) return r;
    read = true;
    std::ifstream in(KESTRIN_LIBC_REFERENCE);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, a, b, c, d;
        words >> kind >> a >> b >> c >> d;
        if (kind == "rand") r.rand_hash[unsigned(strtoul(a.c_str(), nullptr, 10))] = strtoull(b.c_str(), nullptr, 16);
        if (kind == "gun") r.gun = hex(a), r.gun_tan = hex(b), r.gun_cos = hex(c);
        if (kind == "elevation") r.elevations.push_back({hex(a), hex(b), hex(c)});
        if (kind == "frames") r.frames = strtoull(a.c_str(), nullptr, 16);
        if (kind == "aim") r.aims.push_back({atoi(a.c_str()), atoi(b.c_str()), atoi(c.c_str()), hex(d)});
    }
    return r;
}

uint64_t bits(double d) {
    uint64_t u;
    memcpy(&u, &d, sizeof u);
    return u;
}

// How many doubles lie between a and b (both finite, of one sign).
uint64_t ulps_apart(double a, double b) {
    const uint64_t x = bits(a), y = bits(b);
    return x > y ? x - y : y - x;
}

int gun_frame(int x, int y) {
    bfield.gun_pos = gun_base;
    bfield_update_gun_dir(x, y);
    return bfield.gun_frame;
}

class CLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(reference_file().rand_hash.empty()) << "no reference at " << KESTRIN_LIBC_REFERENCE;
    }
};

TEST_F(CLibrary, RandFromEverySeedIsGlibcs) {
    const Reference& ref = reference_file();
    ASSERT_EQ(ref.rand_hash.size(), reference::rand_seeds().size());
    for (const auto& [seed, expected] : ref.rand_hash) {
        reference::Fnv linked, ours;
        srand(seed);
        for (int i = 0; i < reference::RAND_OUTPUTS; i++) linked.add(uint64_t(rand()));
        gp2x_srand(seed);
        for (int i = 0; i < reference::RAND_OUTPUTS; i++) ours.add(uint64_t(gp2x_rand()));
        EXPECT_EQ(linked.h, expected) << "rand() as linked, seed " << seed;
        EXPECT_EQ(ours.h, expected) << "gp2x_rand, seed " << seed;
    }
}

TEST_F(CLibrary, TanAndCosAtTheGunsElevationAreGlibcsToTheLastBit) {
    const Reference& ref = reference_file();
    ASSERT_EQ(bits(ref.gun), bits(reference::gun_elevation()));
    // Through a volatile: the compiler must not work them out itself.
    volatile double a = reference::gun_elevation();
    EXPECT_EQ(bits(std::tan(a)), bits(ref.gun_tan)) << std::hexfloat << std::tan(a) << " " << ref.gun_tan;
    EXPECT_EQ(bits(std::cos(a)), bits(ref.gun_cos)) << std::hexfloat << std::cos(a) << " " << ref.gun_cos;
    EXPECT_EQ(bits(gp2x_tan(a)), bits(ref.gun_tan));
    EXPECT_EQ(bits(gp2x_cos(a)), bits(ref.gun_cos));
}

// Elevations the game never uses: glibc is not correctly rounded everywhere,
// so these are held to within one unit in the last place.
TEST_F(CLibrary, OtherElevationsWithinAUnitInTheLastPlace) {
    const Reference& ref = reference_file();
    ASSERT_EQ(ref.elevations.size(), reference::other_elevations().size());
    for (const Reference::Elevation& e : ref.elevations) {
        EXPECT_LE(ulps_apart(gp2x_tan(e.a), e.tan), 1u) << std::hexfloat << e.a;
        EXPECT_LE(ulps_apart(gp2x_cos(e.a), e.cos), 1u) << std::hexfloat << e.a;
    }
}

// Only the frame of the gun follows from its atan: at every aim the frame
// is glibc's, whatever the last bit of the angle.
TEST_F(CLibrary, TheGunTurnsToGlibcsFrameAtEveryAim) {
    const Reference& ref = reference_file();
    reference::Fnv frames;
    for (int x = reference::AIM_X0; x <= reference::AIM_X1; x++)
        for (int y = reference::AIM_Y0; y <= reference::AIM_Y1; y++) frames.add(uint64_t(gun_frame(x, y)));
    EXPECT_EQ(frames.h, ref.frames);
    ASSERT_EQ(ref.aims.size(), reference::far_aims().size());
    for (const Reference::Aim& a : ref.aims) {
        ASSERT_EQ(gun_frame(a.x, a.y), a.frame) << a.x << ", " << a.y;
        const double slope = (a.y - gun_base.y) / (a.x - gun_base.x);
        ASSERT_LE(ulps_apart(gp2x_atan(slope), a.atan), 1u) << std::hexfloat << slope;
    }
}

// Correct rounding, where long double is wider than double (x86's 64 bits,
// WebAssembly's 113): its result, unless it lies too near the midpoint of two
// doubles to tell, rounds to the one double that is right.
TEST(CorrectRounding, TanCosAtanAgainstAWiderLongDouble) {
    if (LDBL_MANT_DIG <= DBL_MANT_DIG + 8) GTEST_SKIP() << "long double is no wider than double here";
    struct Function {
        const char* name;
        double (*ours)(double);
        long double (*wide)(long double);
        double range;
    };
    const Function functions[] = {
        {"tan", gp2x_tan, [](long double x) { return tanl(x); }, 10.0},
        {"cos", gp2x_cos, [](long double x) { return cosl(x); }, 10.0},
        {"atan", gp2x_atan, [](long double x) { return atanl(x); }, 1e6},
    };
    std::mt19937_64 random(2006);
    for (const Function& f : functions) {
        int told = 0;
        for (int i = 0; i < 200000; i++) {
            double x = std::uniform_real_distribution<double>(-f.range, f.range)(random);
            if (i % 3 == 1) x = std::ldexp(x, -int(random() % 40));
            const long double w = f.wide(x);
            const double rounded = double(w);
            // How far the wide result lies from the midpoint nearest it, in
            // units in the last place of a double; the wide results are good
            // to some 2^-11 of one.
            const double other = w > rounded ? std::nextafter(rounded, INFINITY) : std::nextafter(rounded, -INFINITY);
            const long double mid = (static_cast<long double>(rounded) + other) / 2;
            const long double ulp = std::fabs(static_cast<long double>(other) - rounded);
            if (std::fabs(w - mid) < ulp / 512) continue;
            told++;
            ASSERT_EQ(bits(f.ours(x)), bits(rounded)) << f.name << " " << std::hexfloat << x;
        }
        EXPECT_GT(told, 190000) << f.name;
    }
}

}  // namespace
