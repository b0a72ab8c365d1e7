// The field's truncation of doubles to ints, worked out on the double's
// bits (the console's way) and with the FPU's convert: the same int as the
// cast wherever the cast is defined, saturated beyond, 0 for NaN. And the
// square root on integers, to the last bit of the library's. Edge values
// first, then every exponent that matters with a spread of mantissas and the
// neighbours of whole numbers. Then the particles' compares, sums and frame
// limits: the bit path against the plain one over zeros of both signs,
// subnormals, infinities, NaN and the values next to the limits in use.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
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
        {fieldmath_from_bits(0x7ff0000000000001ull), 0},  // a signalling NaN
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
            values.push_back(fieldmath_from_bits(bits));
            values.push_back(fieldmath_from_bits(bits | 1ull << 63));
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
        if ((fieldmath_trunc_bits(v) != reference(v) || fieldmath_trunc(v) != reference(v)) &&
            differing++ < 10)
            ADD_FAILURE() << v << " (bits " << std::hex << fieldmath_bits(v) << std::dec
                          << "): " << fieldmath_trunc_bits(v) << ", the cast " << reference(v);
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
            values.push_back(fieldmath_from_bits(exponent << 52 | mantissa));
        }
    int differing = 0;
    for (double v : values) {
        const double want = std::sqrt(v);
        const bool same = fieldmath_bits(fieldmath_sqrt_bits(v)) == fieldmath_bits(want) ||
                          (std::isnan(want) && std::isnan(fieldmath_sqrt_bits(v)));
        if (!same && differing++ < 10)
            ADD_FAILURE() << "sqrt of " << v << " (bits " << std::hex << fieldmath_bits(v)
                          << "): " << fieldmath_bits(fieldmath_sqrt_bits(v)) << ", the library "
                          << fieldmath_bits(want) << std::dec;
        if (fieldmath_bits(fieldmath_sqrt(v)) != fieldmath_bits(want) && !std::isnan(want)) differing++;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(values.size(), 600000u);
}

// The doubles the particles' arithmetic can meet at its edges, both signs of
// each: zeros, subnormals, the smallest normal, the neighbours of 1 and of
// the alpha limit 32, the particles' own steps, the largest double,
// infinity and NaN (quiet, with a payload, and signalling).
std::vector<double> edge_values() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double denorm = std::numeric_limits<double>::denorm_min();
    const double nan_payload = fieldmath_from_bits(0x7ff8000000000123ull);
    const double signalling_nan = fieldmath_from_bits(0x7ff0000000000001ull);
    std::vector<double> values;
    for (double v : {0.0, denorm, std::nextafter(DBL_MIN, 0.0), DBL_MIN, 0.001, 0.005, 0.2,
                     std::nextafter(1.0, 0.0), 1.0, std::nextafter(1.0, 2.0), 16.0, std::nextafter(32.0, 0.0),
                     32.0, std::nextafter(32.0, inf), 200.0, 2147483648.0, DBL_MAX, inf, nan, nan_payload,
                     signalling_nan}) {
        values.push_back(v);
        values.push_back(-v);
    }
    return values;
}

// The sums in place, as values.
double add_bits(double v, double step) {
    fieldmath_add_bits(v, step);
    return v;
}
double add_plain(double v, double step) {
    fieldmath_add_plain(v, step);
    return v;
}
double add(double v, double step) {
    fieldmath_add(v, step);
    return v;
}
double add_product_bits(double v, double a, double m) {
    fieldmath_add_product_bits(v, a, m, 0.0 * m);
    return v;
}
double add_product_plain(double v, double a, double m) {
    fieldmath_add_product_plain(v, a, m);
    return v;
}
double add_product(double v, double a, double m) {
    fieldmath_add_product(v, a, m, 0.0 * m);
    return v;
}

// Equal to the last bit; any NaN for a NaN, whose payload the particles
// never read.
bool same(double got, double want) {
    return fieldmath_bits(got) == fieldmath_bits(want) || (std::isnan(got) && std::isnan(want));
}

TEST(FieldMath, ComparesOnTheBitsAgreeWithTheFPU) {
    std::vector<double> values = edge_values();
    uint64_t seed = 4242;
    for (int i = 0; i < 20000; i++) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        values.push_back(fieldmath_from_bits(seed));
    }
    // The limits are above 0, as the bit path requires: the alpha limit,
    // its neighbours, and the extremes.
    const double limits[] = {32.0, std::nextafter(32.0, 0.0), std::nextafter(32.0, 64.0),
                             std::numeric_limits<double>::denorm_min(), DBL_MIN, 1.0, DBL_MAX,
                             std::numeric_limits<double>::infinity()};
    int differing = 0;
    for (double v : values) {
        for (double limit : limits)
            if ((fieldmath_below_positive_bits(v, limit) != fieldmath_below_positive_plain(v, limit) ||
                 fieldmath_below_positive(v, limit) != (v < limit)) &&
                differing++ < 10)
                ADD_FAILURE() << v << " (bits " << std::hex << fieldmath_bits(v) << std::dec << ") below "
                              << limit << ": " << fieldmath_below_positive_bits(v, limit) << ", the FPU "
                              << (v < limit);
        if ((fieldmath_at_or_below_zero_bits(v) != fieldmath_at_or_below_zero_plain(v) ||
             fieldmath_at_or_below_zero(v) != (v <= 0.0)) &&
            differing++ < 10)
            ADD_FAILURE() << v << " (bits " << std::hex << fieldmath_bits(v) << std::dec
                          << ") at or below 0: " << fieldmath_at_or_below_zero_bits(v) << ", the FPU "
                          << (v <= 0.0);
    }
    EXPECT_EQ(differing, 0);
    // The cases the bit path singles out.
    EXPECT_TRUE(fieldmath_below_positive_bits(-0.0, 32.0));
    EXPECT_FALSE(fieldmath_below_positive_bits(-std::numeric_limits<double>::quiet_NaN(), 32.0));
    EXPECT_TRUE(fieldmath_at_or_below_zero_bits(-0.0));
    EXPECT_TRUE(fieldmath_at_or_below_zero_bits(0.0));
    EXPECT_FALSE(fieldmath_at_or_below_zero_bits(-std::numeric_limits<double>::quiet_NaN()));
}

TEST(FieldMath, SumsOnTheBitsAreThePlainSumsToTheLastBit) {
    const std::vector<double> values = edge_values();
    // The update's multipliers are frame times in ms: 0, typical ones, a
    // negative one and the int limits.
    const double times[] = {0.0, 1.0, 16.0, 33.0, 1000.0, -16.0, 2147483647.0, -2147483648.0};
    int differing = 0;
    for (double v : values)
        for (double a : values) {
            const double sum = add_bits(v, a);
            if ((!same(sum, add_plain(v, a)) || !same(add(v, a), v + a)) &&
                differing++ < 10)
                ADD_FAILURE() << v << " + " << a << ": " << std::hex << fieldmath_bits(sum) << ", the FPU "
                              << fieldmath_bits(v + a) << std::dec;
            for (double m : times) {
                const double got = add_product_bits(v, a, m);
                const double want = add_product_plain(v, a, m);
                if ((!same(got, want) || !same(add_product(v, a, m), v + a * m)) &&
                    differing++ < 10)
                    ADD_FAILURE() << v << " + " << a << " * " << m << ": " << std::hex << fieldmath_bits(got)
                                  << ", the FPU " << fieldmath_bits(want) << std::dec;
            }
        }
    EXPECT_EQ(differing, 0);
    // Adding +0 turns a -0 into +0; adding -0 keeps it.
    EXPECT_EQ(fieldmath_bits(add_bits(-0.0, 0.0)), 0u);
    EXPECT_EQ(fieldmath_bits(add_bits(-0.0, -0.0)), FIELDMATH_SIGN_BIT);
    EXPECT_EQ(fieldmath_bits(add_product_bits(-0.0, 0.0, -16.0)), FIELDMATH_SIGN_BIT);
}

// The frame test i < count - 1 over the counts next to whole numbers and
// the int limits. One cache serves the whole table, so the counts keep
// pushing each other out of its four entries, as well as being found there.
TEST(FieldMath, FrameLimitsOnTheBitsAgreeWithThePlainTest) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double counts[] = {
        0.0, -0.0, std::numeric_limits<double>::denorm_min(), DBL_MIN, 0.5, 1.0, std::nextafter(1.0, 0.0),
        std::nextafter(1.0, 2.0), 1.5, 2.0, 8.0, std::nextafter(8.0, 0.0), std::nextafter(8.0, 9.0), 10.0,
        1e9, 2147483647.0, 2147483648.0, std::nextafter(2147483648.0, inf), 2147483649.0, -1.0,
        -2147483646.0, -2147483646.5, -2147483647.0, std::nextafter(-2147483647.0, 0.0), -2147483648.0,
        1e300, -1e300, DBL_MAX, -DBL_MAX, inf, -inf, nan, -nan};
    const int32_t frames[] = {INT32_MIN, INT32_MIN + 1, -2, -1, 0, 1, 6, 7, 8, 9, 10, 999999999,
                              INT32_MAX - 1, INT32_MAX};
    FieldFrameLimits by_frame, by_count;
    int differing = 0;
    auto check = [&](FieldFrameLimits* limits, int32_t i, double count) {
        const bool got = fieldmath_below_last_bits(limits, i, count);
        if ((got != fieldmath_below_last_plain(i, count) || got != (i < count - 1)) && differing++ < 10)
            ADD_FAILURE() << i << " below " << count << " - 1: " << got << ", the FPU " << (i < count - 1);
    };
    for (int32_t i : frames)
        for (double count : counts) check(&by_frame, i, count);
    for (double count : counts)
        for (int32_t i : frames) check(&by_count, i, count);
    EXPECT_EQ(differing, 0);
    FieldFrameLimits limits;
    for (int32_t i : frames)
        for (double count : counts) EXPECT_EQ(fieldmath_below_last(&limits, i, count), i < count - 1);
}

}  // namespace
