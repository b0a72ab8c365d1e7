// The field's truncation of doubles to ints, worked out on the double's
// bits (the console's way) and with the FPU's convert: the same int as the
// cast wherever the cast is defined, saturated beyond, 0 for NaN. And the
// square root on integers, to the last bit of the library's. Edge values
// first, then every exponent that matters with a spread of mantissas and the
// neighbours of whole numbers.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "battlefield/fieldmath.h"

namespace {

// What the truncation must give: the cast inside the int range.
int reference(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0) return INT_MAX;
    if (v <= -2147483649.0) return INT_MIN;
    return static_cast<int>(v);
}

double from_bits(uint64_t b) {
    double v;
    memcpy(&v, &b, sizeof v);
    return v;
}

uint64_t bits(double v) {
    uint64_t b;
    memcpy(&b, &v, sizeof b);
    return b;
}

TEST(FieldMath, TruncationOfEdgeValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double v;
        int want;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {0.5, 0},
        {-0.5, 0},
        {0.9999999999999999, 0},
        {-0.9999999999999999, 0},
        {1.0, 1},
        {-1.0, -1},
        {1.5, 1},
        {-1.5, -1},
        {9.7, 9},
        {-3.5, -3},
        {199.99999999999997, 199},
        {2147483647.0, INT_MAX},
        {2147483647.9999998, INT_MAX},
        {2147483648.0, INT_MAX},
        {-2147483647.0, -INT_MAX},
        {-2147483648.0, INT_MIN},
        {-2147483648.9999995, INT_MIN},
        {-2147483649.0, INT_MIN},
        {4503599627370496.0, INT_MAX},  // 2^52
        {1e300, INT_MAX},
        {-1e300, INT_MIN},
        {inf, INT_MAX},
        {-inf, INT_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {-std::numeric_limits<double>::quiet_NaN(), 0},
        {from_bits(0x7ff0000000000001ull), 0},  // a signalling NaN
        {std::numeric_limits<double>::denorm_min(), 0},
        {-std::numeric_limits<double>::denorm_min(), 0},
        {DBL_MIN, 0},
        {-DBL_MIN, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fieldmath_trunc_bits(c.v), c.want) << c.v;
        EXPECT_EQ(fieldmath_trunc_cast(c.v), c.want) << c.v;
    }
}

TEST(FieldMath, TruncationAgreesWithTheCastOverEveryExponent) {
    std::vector<double> values;
    // Every exponent from below 1 to past 2^31, both signs, with mantissas
    // from an LCG and the extremes (all zeros, all ones).
    uint64_t seed = 12345;
    for (int exponent = 1000; exponent <= 1060; exponent++)
        for (int i = 0; i < 400; i++) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const uint64_t mantissa = i == 0 ? 0 : i == 1 ? (1ull << 52) - 1 : seed >> 12;
            const uint64_t bits = static_cast<uint64_t>(exponent) << 52 | mantissa;
            values.push_back(from_bits(bits));
            values.push_back(from_bits(bits | 1ull << 63));
        }
    // Whole numbers and their neighbours, where truncation changes value.
    for (double k : {1.0, 2.0, 3.0, 7.0, 8.0, 9.0, 100.0, 479.0, 480.0, 640.0, 65535.0, 65536.0, 1048575.0,
                     1048576.0, 2097152.0, 16777216.0, 1073741824.0, 2147483647.0, 2147483648.0})
        for (double s : {1.0, -1.0}) {
            const double w = s * k;
            values.push_back(w);
            values.push_back(std::nextafter(w, 0.0));
            values.push_back(std::nextafter(w, 2 * w));
            values.push_back(w + s * 0.5);
            values.push_back(w - s * 0.5);
        }
    // The values the particles meet: positions, heights, alphas, frames.
    for (int i = -2000; i <= 2000; i++) values.push_back(i * 0.37);
    int differing = 0;
    for (double v : values)
        if ((fieldmath_trunc_bits(v) != reference(v) || fieldmath_trunc(v) != reference(v)) && differing++ < 10)
            ADD_FAILURE() << v << " (bits " << std::hex << bits(v) << std::dec << "): " << fieldmath_trunc_bits(v)
                          << ", the cast " << reference(v);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(values.size(), 40000u);
}

// The square root must be the correctly rounded one to the last bit, as the
// FPU's and the library's are: the particles' speeds depend on it.
TEST(FieldMath, SquareRootAgreesWithTheLibraryToTheLastBit) {
    std::vector<double> values = {0.0, -0.0, 1.0, 2.0, 3.0, 4.0, 0.25, 0.5, DBL_MAX, DBL_MIN,
                                  std::numeric_limits<double>::denorm_min(), -1.0,
                                  std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    // Every sum of squares an emitter's direction can have, and beyond.
    for (int n = 0; n <= 300000; n++) values.push_back(n);
    // Squares and their neighbours, where rounding is closest to a tie.
    for (uint64_t k = 1; k < (1ull << 26); k = k * 3 + 1) {
        const double sq = static_cast<double>(k) * static_cast<double>(k);
        values.push_back(sq);
        values.push_back(std::nextafter(sq, 0.0));
        values.push_back(std::nextafter(sq, 2 * sq));
    }
    // Every exponent of a normal double, odd and even, with spread mantissas.
    uint64_t seed = 777;
    for (uint64_t exponent = 1; exponent <= 2046; exponent++)
        for (int i = 0; i < 150; i++) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const uint64_t mantissa = i == 0 ? 0 : i == 1 ? (1ull << 52) - 1 : seed >> 12;
            values.push_back(from_bits(exponent << 52 | mantissa));
        }
    int differing = 0;
    for (double v : values) {
        const double want = std::sqrt(v);
        const bool same = bits(fieldmath_sqrt_bits(v)) == bits(want) || (std::isnan(want) && std::isnan(fieldmath_sqrt_bits(v)));
        if (!same && differing++ < 10)
            ADD_FAILURE() << "sqrt of " << v << " (bits " << std::hex << bits(v) << "): " << bits(fieldmath_sqrt_bits(v))
                          << ", the library " << bits(want) << std::dec;
        if (bits(fieldmath_sqrt(v)) != bits(want) && !std::isnan(want)) differing++;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(values.size(), 600000u);
}

}  // namespace
