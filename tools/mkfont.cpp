// Font generator: rasterises a TrueType face with FreeType into the game's
// glyph strips: '!' to '~' side by side under a marker row of (255, 0, 255)
// runs, black as the transparent colour, a dark outline around every glyph.
// Usage: mkfont <font.ttf> <outdir>   writes <outdir>/gfx/ft_*.bmp
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int FIRST_CHAR = '!';
constexpr int LAST_CHAR = '~';
constexpr int GLYPH_COUNT = LAST_CHAR - FIRST_CHAR + 1;  // 94, so 95 marker runs

struct Rgb {
    double r, g, b;
};

// Geometry of one strip. Fonts that share it share every glyph position.
struct Metrics {
    int pixel_size;   // em size handed to FreeType
    double condense;  // horizontal scale: names of 18 wide letters must fit a chart row
    double outline;   // radius of the dark rim in pixels
    int shadow;       // offset of the drop shadow down and right, 0 for none
    int tracking;     // pixels added to every advance
};

struct Palette {
    Rgb top, middle, bottom;  // fill from cap height down to the baseline
    Rgb outline;
    Rgb shadow;
    double bevel;  // light on upper-left edges, shade on lower-right ones
};

struct FontJob {
    const char* file;
    Metrics metrics;
    Palette palette;
};

constexpr Metrics LARGE{19, 0.80, 1.25, 1, 0};
constexpr Metrics SMALL{14, 1.0, 1.0, 1, 0};
constexpr Metrics CREDIT{13, 0.95, 1.0, 0, -1};

// The highlight font is the game font in other colours, on the same metrics,
// so a highlighted menu entry or chart row keeps its place.
constexpr Palette RED{{255, 150, 110}, {240, 52, 34}, {165, 18, 14}, {58, 10, 8}, {30, 8, 6}, 0.55};
constexpr Palette YELLOW{{255, 252, 190}, {255, 214, 40}, {214, 134, 8}, {62, 36, 6}, {32, 20, 4}, 0.55};
constexpr Palette RED_SMALL{{255, 140, 100}, {246, 60, 40}, {190, 28, 20}, {54, 10, 8}, {28, 6, 4}, 0.3};
constexpr Palette NEON{{210, 255, 255}, {40, 240, 255}, {0, 170, 235}, {4, 34, 60}, {0, 0, 0}, 0.0};

const std::array<FontJob, 4> JOBS{{
    {"ft_red.bmp", LARGE, RED},
    {"ft_yellow.bmp", LARGE, YELLOW},
    {"ft_red14.bmp", SMALL, RED_SMALL},
    {"ft_neon.bmp", CREDIT, NEON},
}};

// A glyph's coverage as FreeType renders it, placed relative to the pen:
// columns from `left`, rows downward from `top` above the baseline.
struct Glyph {
    int left = 0, top = 0, w = 0, h = 0;
    int advance = 0;
    std::vector<double> cov;
    double at(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0.0;
        return cov[static_cast<size_t>(y) * w + x];
    }
};

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;  // top row first
    void set(int x, int y, Rgb c) {
        uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        p[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0, 255.0)));
        p[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0, 255.0)));
        p[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0, 255.0)));
    }
};

Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The display has 5 bits of red and blue and 6 of green; a colour below
// those steps in every channel would become the transparent black.
Rgb never_black(Rgb c) {
    if (c.r < 8.0 && c.g < 4.0 && c.b < 8.0)
        return {std::max(c.r, 12.0), std::max(c.g, 8.0), std::max(c.b, 12.0)};
    return c;
}

bool render_glyph(FT_Face face, int ch, Glyph* g) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(ch), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT)) return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
    g->left = slot->bitmap_left;
    g->top = slot->bitmap_top;
    g->w = static_cast<int>(bm.width);
    g->h = static_cast<int>(bm.rows);
    g->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g->cov.assign(static_cast<size_t>(g->w) * g->h, 0.0);
    for (int y = 0; y < g->h; ++y)
        for (int x = 0; x < g->w; ++x)
            g->cov[static_cast<size_t>(y) * g->w + x] = bm.buffer[y * bm.pitch + x] / 255.0;
    return true;
}

// The rim: the coverage spread by the outline radius, with a soft edge on
// the radius so that diagonal neighbours count partly.
double rim(const Glyph& g, int x, int y, double radius) {
    const int r = static_cast<int>(std::ceil(radius));
    double best = 0.0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const double weight = std::clamp(radius + 0.5 - std::sqrt(double(dx * dx + dy * dy)), 0.0, 1.0);
            best = std::max(best, g.at(x + dx, y + dy) * weight);
        }
    return best;
}

constexpr double OPAQUE = 0.3;  // rim coverage from which a pixel is drawn

// One glyph composed in pen coordinates: x from the pen, y downward from the
// baseline (negative above it). `drawn` marks the opaque pixels.
struct Cell {
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<Rgb> colour;
    std::vector<bool> drawn;
    int min_x = 0, max_x = -1, min_y = 0, max_y = -1;  // extent of the drawn pixels
};

Cell compose(const Glyph& g, const Metrics& m, const Palette& p, double cap_height) {
    const int pad = static_cast<int>(std::ceil(m.outline));
    Cell cell;
    cell.x0 = g.left - pad;
    cell.y0 = -g.top - pad;
    cell.w = g.w + 2 * pad + m.shadow;
    cell.h = g.h + 2 * pad + m.shadow;
    cell.colour.assign(static_cast<size_t>(cell.w) * cell.h, Rgb{0, 0, 0});
    cell.drawn.assign(static_cast<size_t>(cell.w) * cell.h, false);
    bool any = false;
    for (int cy = 0; cy < cell.h; ++cy) {
        const int y = cell.y0 + cy;  // below the baseline
        const int gy = y + g.top;    // row in the coverage bitmap
        // The gradient runs over the cap height alike in every glyph.
        const double t = std::clamp((y + 0.5 + cap_height) / cap_height, 0.0, 1.0);
        const Rgb fill = t < 0.5 ? mix(p.top, p.middle, t * 2.0) : mix(p.middle, p.bottom, t * 2.0 - 1.0);
        for (int cx = 0; cx < cell.w; ++cx) {
            const int x = cell.x0 + cx;
            const int gx = x - g.left;
            const double c = g.at(gx, gy);
            Rgb out;
            if (rim(g, gx, gy, m.outline) >= OPAQUE) {
                const double lit = std::max(0.0, c - g.at(gx - 1, gy - 1));
                const double shade = std::max(0.0, c - g.at(gx + 1, gy + 1));
                Rgb face_colour = mix(fill, {255, 255, 255}, p.bevel * lit * 0.6);
                face_colour = mix(face_colour, p.outline, p.bevel * shade * 0.5);
                // Edges blend into the rim, never into black.
                out = mix(p.outline, face_colour, c);
            } else if (m.shadow > 0 && rim(g, gx - m.shadow, gy - m.shadow, m.outline) >= OPAQUE) {
                out = p.shadow;
            } else {
                continue;
            }
            const size_t i = static_cast<size_t>(cy) * cell.w + cx;
            cell.colour[i] = never_black(out);
            cell.drawn[i] = true;
            if (!any) {
                cell.min_x = cell.max_x = x;
                cell.min_y = cell.max_y = y;
                any = true;
            }
            cell.min_x = std::min(cell.min_x, x);
            cell.max_x = std::max(cell.max_x, x);
            cell.min_y = std::min(cell.min_y, y);
            cell.max_y = std::max(cell.max_y, y);
        }
    }
    return cell;
}

bool make_strip(FT_Face face, const FontJob& job, Image* img) {
    const Metrics& m = job.metrics;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(m.pixel_size))) return false;
    FT_Matrix squeeze{static_cast<FT_Fixed>(std::lround(m.condense * 65536.0)), 0, 0, 0x10000};
    FT_Set_Transform(face, &squeeze, nullptr);

    Glyph cap;
    if (!render_glyph(face, 'H', &cap)) return false;
    const double cap_height = std::max(1, cap.top);
    std::vector<Glyph> glyphs(GLYPH_COUNT);
    std::vector<Cell> cells(GLYPH_COUNT);
    int top = 0, bottom = 0;  // rows drawn by any glyph, relative to the baseline
    for (int i = 0; i < GLYPH_COUNT; ++i) {
        if (!render_glyph(face, FIRST_CHAR + i, &glyphs[i])) {
            printf("mkfont: cannot render character %d\n", FIRST_CHAR + i);
            return false;
        }
        cells[i] = compose(glyphs[i], m, job.palette, cap_height);
        if (cells[i].max_x < cells[i].min_x) {
            printf("mkfont: character %d draws nothing\n", FIRST_CHAR + i);
            return false;
        }
        top = std::min(top, cells[i].min_y);
        bottom = std::max(bottom, cells[i].max_y);
    }
    const int rows = bottom - top + 1;

    // Each body spans the glyph's advance and every pixel it draws, so no
    // glyph reaches under a marker run; the rim may use up the side bearings.
    std::vector<int> body_left(GLYPH_COUNT), body_width(GLYPH_COUNT);
    int width = GLYPH_COUNT + 1;
    for (int i = 0; i < GLYPH_COUNT; ++i) {
        const int l = std::min(0, cells[i].min_x);
        const int r = std::max(glyphs[i].advance + m.tracking, cells[i].max_x + 1);
        body_left[i] = l;
        body_width[i] = r - l;
        width += r - l;
    }
    img->w = width;
    img->h = rows + 1;
    img->rgb.assign(static_cast<size_t>(img->w) * img->h * 3, 0);

    int col = 0;
    for (int i = 0; i < GLYPH_COUNT; ++i) {
        img->set(col, 0, {255, 0, 255});
        ++col;
        const Cell& cell = cells[i];
        for (int cy = 0; cy < cell.h; ++cy)
            for (int cx = 0; cx < cell.w; ++cx) {
                const size_t k = static_cast<size_t>(cy) * cell.w + cx;
                if (!cell.drawn[k]) continue;
                const int x = cell.x0 + cx - body_left[i];
                const int y = cell.y0 + cy - top;
                img->set(col + x, 1 + y, cell.colour[k]);
            }
        col += body_width[i];
    }
    img->set(col, 0, {255, 0, 255});
    return true;
}

void put16(std::vector<uint8_t>& b, unsigned v) {
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
}
void put32(std::vector<uint8_t>& b, unsigned v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

bool write_bmp(const std::string& path, const Image& img) {
    const unsigned stride = (static_cast<unsigned>(img.w) * 3 + 3) & ~3u;
    const unsigned data_size = stride * static_cast<unsigned>(img.h);
    std::vector<uint8_t> b;
    b.reserve(54 + data_size);
    b.push_back('B');
    b.push_back('M');
    put32(b, 54 + data_size);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, static_cast<unsigned>(img.w));
    put32(b, static_cast<unsigned>(img.h));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);  // no compression
    put32(b, data_size);
    put32(b, 2835);  // 72 dpi
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    for (int y = img.h - 1; y >= 0; --y) {  // bottom row first
        const uint8_t* row = &img.rgb[static_cast<size_t>(y) * img.w * 3];
        for (int x = 0; x < img.w; ++x) {
            b.push_back(row[x * 3 + 2]);
            b.push_back(row[x * 3 + 1]);
            b.push_back(row[x * 3]);
        }
        for (unsigned pad = img.w * 3u; pad < stride; ++pad) b.push_back(0);
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        printf("usage: mkfont <font.ttf> <outdir>\n");
        return 2;
    }
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) {
        printf("mkfont: FreeType does not start\n");
        return 1;
    }
    FT_Face face;
    if (FT_New_Face(lib, argv[1], 0, &face)) {
        printf("mkfont: cannot open %s\n", argv[1]);
        FT_Done_FreeType(lib);
        return 1;
    }
    int status = 0;
    for (const FontJob& job : JOBS) {
        Image img;
        const std::string path = std::string(argv[2]) + "/gfx/" + job.file;
        if (!make_strip(face, job, &img) || !write_bmp(path, img)) {
            printf("mkfont: cannot make %s\n", path.c_str());
            status = 1;
            break;
        }
        printf("mkfont: %s %dx%d\n", path.c_str(), img.w, img.h);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return status;
}
