// The C library's parts that the battle's numbers depend on, as glibc gives
// them on the desktop and the console: its rand() generator and correctly
// rounded tan, cos and atan. Built everywhere so the tests can hold them
// against glibc; only the web build links them in place of its C library's
// own (gp2x_libc_web.cpp).
#include <cmath>
#include <cstdint>

#include "gp2x_seams.h"

namespace {

// ---- rand(): glibc's additive feedback generator (its TYPE_3) ----
//
// 31 words of state, r[i] = r[i-31] + r[i-3] (mod 2^32), each output the
// newest word shifted right by one. The state is seeded by the Park-Miller
// generator (16807 mod 2^31 - 1, in Schrage's form so that no product
// overflows 32 bits), and the first 310 words are thrown away.

constexpr int RAND_DEGREE = 31;
constexpr int RAND_SEPARATION = 3;
constexpr int RAND_DISCARD = 10 * RAND_DEGREE;

struct RandState {
    uint32_t r[RAND_DEGREE];
    int front, rear;
    bool seeded;
};
RandState rand_state;

uint32_t rand_step() {
    RandState& s = rand_state;
    s.r[s.front] += s.r[s.rear];
    const uint32_t out = s.r[s.front] >> 1;
    s.front = (s.front + 1) % RAND_DEGREE;
    s.rear = (s.rear + 1) % RAND_DEGREE;
    return out;
}

// ---- Double-double arithmetic ----
//
// A value is hi + lo with |lo| at most half an ulp of hi, about 106 bits.
// The maths below carries its error well under 2^-100 of the result, so
// hi, which is the sum rounded, is the correctly rounded result unless the
// true value lies that close to a midpoint between two doubles. Every step
// is plain double arithmetic (no fused multiply-add), the same on x86, ARM
// and WebAssembly.

struct DD {
    double hi, lo;
};

DD two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

DD quick_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

void split(double a, double* hi, double* lo) {
    const double t = 134217729.0 * a;  // 2^27 + 1
    *hi = t - (t - a);
    *lo = a - *hi;
}

DD two_prod(double a, double b) {
    const double p = a * b;
    double ah, al, bh, bl;
    split(a, &ah, &al);
    split(b, &bh, &bl);
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DD add(DD a, DD b) {
    DD s = two_sum(a.hi, b.hi);
    const DD t = two_sum(a.lo, b.lo);
    s.lo += t.hi;
    s = quick_two_sum(s.hi, s.lo);
    s.lo += t.lo;
    return quick_two_sum(s.hi, s.lo);
}

DD neg(DD a) {
    return {-a.hi, -a.lo};
}

DD mul(DD a, DD b) {
    DD p = two_prod(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return quick_two_sum(p.hi, p.lo);
}

DD div(DD a, DD b) {
    const double q1 = a.hi / b.hi;
    DD r = add(a, neg(mul(b, {q1, 0.0})));
    const double q2 = r.hi / b.hi;
    r = add(r, neg(mul(b, {q2, 0.0})));
    const double q3 = r.hi / b.hi;
    return add(quick_two_sum(q1, q2), {q3, 0.0});
}

DD sqrt_dd(DD a) {
    if (a.hi <= 0.0) return {0.0, 0.0};
    const double s = std::sqrt(a.hi);
    // One Newton step from the double root doubles its bits.
    const DD e = add(a, neg(two_prod(s, s)));
    return quick_two_sum(s, e.hi / (2.0 * s));
}

// pi/2 in four parts, 152 bits in all: three of 33 bits and the rest.
constexpr double PIO2_1 = 1.57079632673412561417e+00;
constexpr double PIO2_2 = 6.07710050630396597660e-11;
constexpr double PIO2_3 = 2.02226624871116645580e-21;
constexpr double PIO2_3T = 8.47842766036889956997e-32;
constexpr DD PIO2 = {1.5707963267948966, 6.123233995736766e-17};
constexpr double INVERSE_PIO2 = 6.36619772367581382433e-01;
// Up to here the 152 bits leave the reduced angle good to 2^-100; no angle
// of the battle comes near it.
constexpr double REDUCTION_LIMIT = 0x1p52;

// Taylor coefficients: 1/n! for sine and cosine, 1/(2k+1) for atan.
constexpr int FACTORIALS = 32;
constexpr int ATAN_TERMS = 17;
struct Coefficients {
    DD inverse_factorial[FACTORIALS];
    DD inverse_odd[ATAN_TERMS];
};

const Coefficients& coefficients() {
    static const Coefficients c = [] {
        Coefficients k{};
        k.inverse_factorial[0] = {1.0, 0.0};
        for (int n = 1; n < FACTORIALS; n++) k.inverse_factorial[n] = div(k.inverse_factorial[n - 1], {double(n), 0.0});
        for (int i = 0; i < ATAN_TERMS; i++) k.inverse_odd[i] = div({1.0, 0.0}, {double(2 * i + 1), 0.0});
        return k;
    }();
    return c;
}

// sin r and cos r for |r| <= pi/4, by their series to r^31 (terms past that
// are below 2^-110 of the result).
void sin_cos(DD r, DD* sin_r, DD* cos_r) {
    const Coefficients& c = coefficients();
    const DD r2 = mul(r, r);
    DD s = {0.0, 0.0}, k = {0.0, 0.0};
    for (int n = FACTORIALS - 1; n >= 1; n -= 2) {
        // n odd: 1/n! goes to the sine, 1/(n-1)! to the cosine.
        const DD sn = (n / 2) % 2 ? neg(c.inverse_factorial[n]) : c.inverse_factorial[n];
        const DD kn = ((n - 1) / 2) % 2 ? neg(c.inverse_factorial[n - 1]) : c.inverse_factorial[n - 1];
        s = add(sn, mul(r2, s));
        k = add(kn, mul(r2, k));
    }
    *sin_r = mul(r, s);
    *cos_r = k;
}

// x = n pi/2 + r with |r| about pi/4 at most, n taken mod 4; false beyond
// REDUCTION_LIMIT.
bool reduce(double x, int* n, DD* r) {
    if (!(std::fabs(x) < REDUCTION_LIMIT)) return false;
    const double k = std::nearbyint(x * INVERSE_PIO2);
    DD t = {x, 0.0};
    for (double part : {PIO2_1, PIO2_2, PIO2_3, PIO2_3T}) t = add(t, neg(two_prod(k, part)));
    const int quadrant = int(std::fmod(k, 4.0));
    *n = quadrant < 0 ? quadrant + 4 : quadrant;
    *r = t;
    return true;
}

// atan t for 0 <= t <= 1: three halvings of the angle,
// atan t = 2 atan(t / (1 + sqrt(1 + t^2))), bring t under tan(pi/32), where
// the series to t^33 suffices.
DD atan_unit(DD t) {
    const Coefficients& c = coefficients();
    constexpr int HALVINGS = 3;
    for (int i = 0; i < HALVINGS; i++) {
        const DD root = sqrt_dd(add({1.0, 0.0}, mul(t, t)));
        t = div(t, add({1.0, 0.0}, root));
    }
    const DD t2 = mul(t, t);
    DD s = {0.0, 0.0};
    for (int i = ATAN_TERMS - 1; i >= 0; i--) s = add(i % 2 ? neg(c.inverse_odd[i]) : c.inverse_odd[i], mul(t2, s));
    const DD a = mul(t, s);
    return {a.hi * double(1 << HALVINGS), a.lo * double(1 << HALVINGS)};
}

}  // namespace

void gp2x_srand(unsigned seed) {
    RandState& s = rand_state;
    // The seed is taken as glibc takes it, as a signed 32-bit word; 0 is 1.
    int32_t word = seed == 0 ? 1 : static_cast<int32_t>(seed);
    s.r[0] = static_cast<uint32_t>(word);
    for (int i = 1; i < RAND_DEGREE; i++) {
        const int64_t hi = word / 127773;
        const int64_t lo = word % 127773;
        word = static_cast<int32_t>(16807 * lo - 2836 * hi);
        if (word < 0) word += 2147483647;
        s.r[i] = static_cast<uint32_t>(word);
    }
    s.front = RAND_SEPARATION;
    s.rear = 0;
    s.seeded = true;
    for (int i = 0; i < RAND_DISCARD; i++) rand_step();
}

int gp2x_rand() {
    // Before any srand the generator runs as if seeded with 1.
    if (!rand_state.seeded) gp2x_srand(1);
    return static_cast<int>(rand_step());
}

double gp2x_tan(double x) {
    if (x == 0.0 || !std::isfinite(x)) return x == 0.0 ? x : x - x;
    int n;
    DD r;
    // Far beyond any angle (and in the web build there is no other tan).
    if (!reduce(x, &n, &r)) return NAN;
    DD s, c;
    sin_cos(r, &s, &c);
    return (n % 2 ? neg(div(c, s)) : div(s, c)).hi;
}

double gp2x_cos(double x) {
    if (!std::isfinite(x)) return x - x;
    int n;
    DD r;
    if (!reduce(x, &n, &r)) return NAN;
    DD s, c;
    sin_cos(r, &s, &c);
    switch (n & 3) {
    case 0:
        return c.hi;
    case 1:
        return -s.hi;
    case 2:
        return -c.hi;
    default:
        return s.hi;
    }
}

double gp2x_atan(double x) {
    if (std::isnan(x)) return x + x;
    if (x == 0.0) return x;
    const double a = std::fabs(x);
    DD result;
    if (a > 0x1p60) {
        // 1/a is far below the last place of pi/2.
        result = PIO2;
    } else if (a > 1.0) {
        result = add(PIO2, neg(atan_unit(div({1.0, 0.0}, {a, 0.0}))));
    } else {
        result = atan_unit({a, 0.0});
    }
    return x < 0 ? -result.hi : result.hi;
}
