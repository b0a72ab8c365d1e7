// mksound <outdir>: synthesizes the game's nine samples into <outdir>/sounds
// as 22050 Hz, 16-bit mono WAV. Noise, filters, envelopes and a small
// formant voice, all from fixed seeds: the same source gives the same files.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 22050;
constexpr double PI = 3.14159265358979323846;

using Wave = std::vector<double>;

Wave silence(double seconds) { return Wave(static_cast<size_t>(seconds * RATE), 0.0); }

struct Noise {
    uint64_t s;
};
double noise(Noise& n) {
    n.s ^= n.s >> 12;
    n.s ^= n.s << 25;
    n.s ^= n.s >> 27;
    uint32_t v = static_cast<uint32_t>((n.s * 0x2545F4914F6CDD1Dull) >> 32);
    return v / 2147483648.0 - 1.0;
}
Noise noise_make(uint64_t seed) { return Noise{seed * 0x9E3779B97F4A7C15ull + 1}; }

// Chamberlin state-variable filter; its cutoff may change every sample,
// which the sweeping explosions and the moving formants need.
struct Svf {
    double low = 0, band = 0;
};
// Returns the low-pass output; band-pass is left in f.band.
double svf_step(Svf& f, double in, double cutoff, double q) {
    double k = 2.0 * std::sin(PI * std::min(cutoff, RATE / 6.0) / RATE);
    double high = in - f.low - q * f.band;
    f.band += k * high;
    f.low += k * f.band;
    return f.low;
}

double env_exp(double t, double tau) { return std::exp(-t / tau); }
double attack(double t, double a) { return t < a ? t / a : 1.0; }

// Low thump: a sine sweeping down from f0 to f1, decaying with tau.
void add_thump(Wave& w, double start, double f0, double f1, double tau, double gain) {
    double phase = 0;
    size_t s = static_cast<size_t>(start * RATE);
    for (size_t i = s; i < w.size(); i++) {
        double t = (i - s) / static_cast<double>(RATE);
        double f = f1 + (f0 - f1) * std::exp(-t / (tau * 0.5));
        phase += 2 * PI * f / RATE;
        w[i] += gain * std::sin(phase) * env_exp(t, tau) * attack(t, 0.002);
    }
}

// Noise through a filter whose cutoff falls from c0 to c1, decaying with
// tau. Low-passed it is a blast's roar; band-passed and fast it is a
// muzzle's report, the bark that carries a shot on a small speaker.
enum Filter { LOW_PASS, BAND_PASS };
void add_swept_noise(Wave& w, Filter filter, uint64_t seed, double start, double c0, double c1, double sweep, double tau,
                     double gain) {
    const bool band = filter == BAND_PASS;
    Noise n = noise_make(seed);
    Svf f;
    size_t s = static_cast<size_t>(start * RATE);
    for (size_t i = s; i < w.size(); i++) {
        double t = (i - s) / static_cast<double>(RATE);
        double cut = c1 + (c0 - c1) * std::exp(-t / sweep);
        double low = svf_step(f, noise(n), cut, band ? 0.6 : 0.9);
        w[i] += gain * (band ? f.band : low) * env_exp(t, tau) * attack(t, band ? 0.0008 : 0.001);
    }
}

void add_blast(Wave& w, uint64_t seed, double start, double c0, double c1, double sweep, double tau, double gain) {
    add_swept_noise(w, LOW_PASS, seed, start, c0, c1, sweep, tau, gain);
}

void add_report(Wave& w, uint64_t seed, double start, double c0, double c1, double sweep, double tau, double gain) {
    add_swept_noise(w, BAND_PASS, seed, start, c0, c1, sweep, tau, gain);
}

// A few ms of raw noise: the crack at the front of a detonation or a shot.
void add_crack(Wave& w, uint64_t seed, double start, double length, double gain) {
    Noise n = noise_make(seed);
    size_t s = static_cast<size_t>(start * RATE);
    size_t e = std::min(w.size(), s + static_cast<size_t>(length * RATE));
    for (size_t i = s; i < e; i++) {
        double t = (i - s) / static_cast<double>(RATE);
        w[i] += gain * noise(n) * env_exp(t, length / 3.0);
    }
}

// Falling debris and splinters: sparse short clicks through a band-pass.
void add_debris(Wave& w, uint64_t seed, double from, double to, int count, double gain) {
    Noise n = noise_make(seed);
    for (int k = 0; k < count; k++) {
        double at = from + (to - from) * (noise(n) * 0.5 + 0.5);
        double fade = 1.0 - (at - from) / (to - from) * 0.8;
        double centre = 500 + 1300 * (noise(n) * 0.5 + 0.5);
        Svf f;
        size_t s = static_cast<size_t>(at * RATE);
        for (size_t i = s; i < std::min(w.size(), s + RATE / 25); i++) {
            double t = (i - s) / static_cast<double>(RATE);
            svf_step(f, noise(n), centre, 0.5);
            w[i] += gain * fade * f.band * env_exp(t, 0.008) * attack(t, 0.0015);
        }
    }
}

// Struck metal: inharmonic partials ringing down.
void add_clang(Wave& w, double start, double gain) {
    const double partials[][3] = {{212, 0.9, 0.5}, {377, 0.7, 0.4}, {561, 0.5, 0.3}, {843, 0.4, 0.22}, {1297, 0.25, 0.15}};
    size_t s = static_cast<size_t>(start * RATE);
    for (size_t i = s; i < w.size(); i++) {
        double t = (i - s) / static_cast<double>(RATE);
        double v = 0;
        for (const auto& p : partials) v += p[1] * std::sin(2 * PI * p[0] * t * (1.0 - 0.02 * t)) * env_exp(t, p[2]);
        w[i] += gain * v * attack(t, 0.001);
    }
}

// Crackling fire: bursts of noise with a flickering envelope.
void add_crackle(Wave& w, uint64_t seed, double from, double gain) {
    Noise n = noise_make(seed);
    Svf f;
    size_t s = static_cast<size_t>(from * RATE);
    double flicker = 0;
    for (size_t i = s; i < w.size(); i++) {
        double t = (i - s) / static_cast<double>(RATE);
        if (noise(n) > 0.997) flicker = 1.0;
        flicker *= 0.995;
        double y = svf_step(f, noise(n), 2500, 0.7);
        double fade = std::min(1.0, (w.size() - i) / (0.4 * RATE));
        w[i] += gain * (y * flicker + 0.15 * y) * env_exp(t, 1.2) * fade;
    }
}

// A copy of the sound arriving later, weaker and duller: the field's echo
// (distance takes the highs first).
void add_echo(Wave& w, double delay, double gain, double cutoff) {
    size_t d = static_cast<size_t>(delay * RATE);
    Wave dry = w;
    double k = 1.0 - std::exp(-2 * PI * cutoff / RATE), y = 0;
    for (size_t i = d; i < w.size(); i++) {
        y += k * (dry[i - d] - y);
        w[i] += gain * y;
    }
}

// Soft saturation keeps the loudest moments round instead of clipped.
void saturate(Wave& w, double drive) {
    for (double& v : w) v = std::tanh(v * drive) / std::tanh(drive);
}

// Fades the last ms so that no sample ends on a step.
void fade_tail(Wave& w, double seconds) {
    size_t n = std::min(w.size(), static_cast<size_t>(seconds * RATE));
    for (size_t k = 0; k < n; k++) w[w.size() - 1 - k] *= static_cast<double>(k) / n;
}

// Peaks in dBFS. The mixer sums its channels with saturation, so the
// headroom for sounds that start together is left here, in the samples
// (and the game's channel volume, data_open_channels, takes off what the
// largest group of all needs besides): a shot over any blast,
// a cry over a blast or over a vehicle's two blasts, a burst of small
// blasts. The cries sit lowest because one grenade often fells several
// soldiers, whose cries start on the same sample. The menu blips stay
// under the battle.
constexpr double PEAK_SMALL_BLAST = -9.0, PEAK_LARGE_BLAST = -7.5, PEAK_VEHICLE_BLAST = -8.0;
constexpr double PEAK_SMALL_SHOT = -9.0, PEAK_LARGE_SHOT = -8.5, PEAK_CRY = -15.5, PEAK_BLIP = -12.0;

void normalise(Wave& w, double peak_db) {
    double peak = 0;
    for (double v : w) peak = std::max(peak, std::fabs(v));
    if (peak <= 0) return;
    double target = std::pow(10.0, peak_db / 20.0);
    for (double& v : w) v *= target / peak;
}

// One cry: a pulse train with a moving pitch, shaped by three formant
// filters that glide between two vowels, with breath noise and jitter.
struct Voice {
    double f0_start, f0_peak, f0_end, peak_at;  // pitch contour, Hz and fraction
    double formants_a[3], formants_b[3];        // vowel at the start and the end
    double length, breath, rough;
    uint64_t seed;
};

Wave cry(const Voice& v) {
    Wave w = silence(v.length);
    Noise n = noise_make(v.seed);
    Svf f[3];
    double phase = 0, jitter = 0;
    const double gains[3] = {1.0, 0.9, 0.55};
    for (size_t i = 0; i < w.size(); i++) {
        double t = i / static_cast<double>(RATE), u = t / v.length;
        double f0 = u < v.peak_at ? v.f0_start + (v.f0_peak - v.f0_start) * std::sin(u / v.peak_at * PI / 2)
                                  : v.f0_peak + (v.f0_end - v.f0_peak) * std::pow((u - v.peak_at) / (1 - v.peak_at), 1.3);
        jitter = 0.995 * jitter + 0.005 * noise(n);
        f0 *= 1.0 + 0.03 * std::sin(2 * PI * 6.5 * t) + 0.6 * jitter;
        phase += f0 / RATE;
        if (phase >= 1.0) phase -= 1.0;
        // Glottal pulse: a slow opening and a sharp closure, rich in harmonics.
        double pulse = phase < 0.85 ? phase / 0.85 : (1.0 - phase) / 0.15;
        pulse = pulse * pulse - 0.35;
        if (v.rough > 0 && static_cast<int>(t * f0) % 2) pulse *= 1.0 - v.rough;
        double src = pulse + v.breath * noise(n);
        double out = 0;
        double mixu = std::min(1.0, u * 1.4);
        for (int k = 0; k < 3; k++) {
            double fc = v.formants_a[k] + (v.formants_b[k] - v.formants_a[k]) * mixu;
            svf_step(f[k], src, fc, 0.12 + 0.05 * k);
            out += gains[k] * f[k].band;
        }
        double envelope = attack(t, 0.03) * std::min(1.0, (v.length - t) / (v.length * 0.35)) *
                          (0.85 + 0.15 * std::sin(2 * PI * 11.0 * t));
        w[i] = out * envelope;
    }
    return w;
}

// The small grenade comes in bursts of four, some 80 ms apart: its noise is
// all in the first tenth of a second, so the next one lands on a tail.
Wave make_expl1() {
    Wave w = silence(1.1);
    add_crack(w, 11, 0.0, 0.01, 0.8);
    add_report(w, 14, 0.0, 1600, 500, 0.04, 0.035, 1.4);
    add_blast(w, 12, 0.0, 3500, 350, 0.05, 0.06, 1.3);
    add_thump(w, 0.0, 110, 48, 0.06, 0.8);
    add_blast(w, 15, 0.01, 600, 100, 0.3, 0.2, 0.3);
    add_debris(w, 13, 0.12, 0.8, 10, 0.25);
    saturate(w, 1.2);
    fade_tail(w, 0.15);
    normalise(w, PEAK_SMALL_BLAST);
    return w;
}

Wave make_expl2() {
    Wave w = silence(2.2);
    add_crack(w, 21, 0.0, 0.02, 0.9);
    add_report(w, 25, 0.0, 1400, 350, 0.08, 0.12, 1.6);
    add_blast(w, 22, 0.0, 2600, 160, 0.18, 0.16, 1.7);
    add_blast(w, 23, 0.03, 500, 90, 0.6, 0.35, 0.5);
    add_thump(w, 0.0, 80, 30, 0.2, 0.9);
    add_debris(w, 24, 0.15, 1.6, 18, 0.35);
    add_echo(w, 0.2, 0.15, 1200);
    saturate(w, 1.5);
    fade_tail(w, 0.4);
    normalise(w, PEAK_LARGE_BLAST);
    return w;
}

// A vehicle is hit first, then its fuel and rounds go up: the loudest
// moment comes 0.4 s late, after the grenade's own blast (which starts on
// the same sample) has fallen away.
Wave make_expl3() {
    Wave w = silence(2.4);
    const double up = 0.4;
    add_crack(w, 31, 0.0, 0.01, 0.08);
    add_clang(w, 0.002, 0.08);
    add_blast(w, 32, 0.0, 2500, 400, 0.05, 0.07, 0.12);
    add_crack(w, 36, up, 0.015, 0.7);
    add_report(w, 37, up, 1400, 350, 0.1, 0.12, 1.8);
    add_blast(w, 33, up, 2200, 160, 0.25, 0.3, 1.7);
    add_thump(w, up, 65, 28, 0.3, 0.9);
    add_crackle(w, 34, 0.5, 0.7);
    add_debris(w, 35, up + 0.1, 1.8, 16, 0.45);
    saturate(w, 1.5);
    fade_tail(w, 0.5);
    normalise(w, PEAK_VEHICLE_BLAST);
    return w;
}

Wave make_autocannon() {
    Wave w = silence(0.35);
    add_crack(w, 41, 0.0, 0.006, 1.0);
    add_report(w, 42, 0.0, 2400, 1000, 0.04, 0.03, 2.0);
    add_thump(w, 0.0, 190, 90, 0.05, 0.85);
    // The breech cycling.
    add_debris(w, 43, 0.07, 0.09, 2, 0.5);
    saturate(w, 1.5);
    fade_tail(w, 0.05);
    normalise(w, PEAK_SMALL_SHOT);
    return w;
}

Wave make_gunfire() {
    Wave w = silence(1.4);
    add_crack(w, 51, 0.0, 0.01, 1.0);
    add_report(w, 54, 0.0, 1800, 450, 0.06, 0.07, 2.6);
    add_blast(w, 52, 0.0, 2200, 260, 0.05, 0.1, 1.6);
    add_blast(w, 53, 0.01, 700, 120, 0.2, 0.3, 0.5);
    add_thump(w, 0.0, 110, 42, 0.12, 1.0);
    add_echo(w, 0.19, 0.35, 900);
    add_echo(w, 0.41, 0.18, 500);
    saturate(w, 1.6);
    fade_tail(w, 0.3);
    normalise(w, PEAK_LARGE_SHOT);
    return w;
}

Wave make_scream1() {
    Voice v = {430, 640, 330, 0.25, {820, 1250, 2600}, {700, 1100, 2500}, 0.85, 0.18, 0.0, 61};
    Wave w = cry(v);
    saturate(w, 1.3);
    fade_tail(w, 0.05);
    normalise(w, PEAK_CRY);
    return w;
}

Wave make_scream2() {
    Voice v = {330, 380, 170, 0.12, {600, 1000, 2400}, {380, 760, 2300}, 0.6, 0.3, 0.35, 62};
    Wave w = cry(v);
    saturate(w, 1.3);
    fade_tail(w, 0.05);
    normalise(w, PEAK_CRY);
    return w;
}

// A dry tick: a short high ping with a tiny noise transient in front.
Wave make_click() {
    Wave w = silence(0.05);
    Noise n = noise_make(71);
    for (size_t i = 0; i < w.size(); i++) {
        double t = i / static_cast<double>(RATE);
        w[i] = 0.8 * std::sin(2 * PI * 2100 * t) * env_exp(t, 0.008) + 0.5 * noise(n) * env_exp(t, 0.0015) +
               0.4 * std::sin(2 * PI * 700 * t) * env_exp(t, 0.012);
    }
    fade_tail(w, 0.01);
    normalise(w, PEAK_BLIP);
    return w;
}

// A soft rising blip for the entry under the pointer.
Wave make_highlight() {
    Wave w = silence(0.09);
    double phase = 0;
    for (size_t i = 0; i < w.size(); i++) {
        double t = i / static_cast<double>(RATE);
        double f = 900 + 500 * std::min(1.0, t / 0.05);
        phase += 2 * PI * f / RATE;
        double e = attack(t, 0.006) * env_exp(t, 0.02);
        w[i] = e * (std::sin(phase) + 0.25 * std::sin(2 * phase));
    }
    fade_tail(w, 0.015);
    normalise(w, PEAK_BLIP);
    return w;
}

void put16(FILE* f, unsigned v) {
    fputc(v & 0xff, f);
    fputc((v >> 8) & 0xff, f);
}
void put32(FILE* f, unsigned v) {
    put16(f, v & 0xffff);
    put16(f, v >> 16);
}

bool save_wav(const Wave& w, const std::string& path) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        printf("mksound: cannot write %s\n", path.c_str());
        return false;
    }
    unsigned bytes = static_cast<unsigned>(w.size() * 2);
    fwrite("RIFF", 1, 4, f);
    put32(f, 36 + bytes);
    fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, 1);  // mono
    put32(f, RATE);
    put32(f, RATE * 2);
    put16(f, 2);
    put16(f, 16);
    fwrite("data", 1, 4, f);
    put32(f, bytes);
    for (double v : w) {
        long s = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        put16(f, static_cast<unsigned>(static_cast<int16_t>(s)) & 0xffff);
    }
    bool ok = !ferror(f);
    if (fclose(f) != 0) ok = false;
    if (!ok) printf("mksound: write error on %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        printf("usage: mksound <outdir>\n");
        return 2;
    }
    std::string dir = std::string(argv[1]) + "/sounds";
    mkdir(argv[1], 0755);
    mkdir(dir.c_str(), 0755);
    struct Entry {
        const char* name;
        Wave (*make)();
    };
    const Entry entries[] = {{"expl1.wav", make_expl1},         {"expl2.wav", make_expl2},
                             {"expl3.wav", make_expl3},         {"autocannon.wav", make_autocannon},
                             {"gunfire.wav", make_gunfire},     {"scream1.wav", make_scream1},
                             {"scream2.wav", make_scream2},     {"click.wav", make_click},
                             {"highlight.wav", make_highlight}};
    bool ok = true;
    for (const Entry& e : entries) ok &= save_wav(e.make(), dir + "/" + e.name);
    return ok ? 0 : 1;
}
