// Patterns are tileable value noise (a lattice that wraps at the texture's
// edge) shaped per material: streaks for wood, a mortar grid for bricks, a
// dashed centre line for road markings.
#include "client/render/textures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace client {

namespace {

// Mixes the two coordinates and the seed into 32 bits. Unsigned arithmetic wraps on overflow by
// definition, so the same input gives the same value on every run, and the shifts fold high bits
// into the low ones that lattice() keeps.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
// Random value in 0..1 for a lattice point, the same for points a whole period apart, which is
// what lets tiles join. The second % is for negative input: with period 8, -1 gives -1, then 7,
// and 8 gives 0. The period must not be zero.
float lattice(int x, int y, int period, std::uint32_t seed) {
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return (hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) & 0xffff) / 65535.0f;
}
// Smooth noise in [0,1] with `cells` cells across the tile.
float noise(float u, float v, int cells, std::uint32_t seed) {
    // With 8 cells, u = 0.3 lands at x = 2.4: cell 2, fraction 0.4.
    float x = u * cells, y = v * cells;
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    float fx = x - xi, fy = y - yi;
    // Smoothstep turns 0.4 into 0.352. Its slope is zero at both ends of a cell, so neighbouring
    // cells meet without a crease.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = lattice(xi, yi, cells, seed), b = lattice(xi + 1, yi, cells, seed);
    float c = lattice(xi, yi + 1, cells, seed), d = lattice(xi + 1, yi + 1, cells, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}
// Sums octaves, each with twice the cells and half the weight of the one before. Four octaves
// weigh 0.5 + 0.25 + 0.125 + 0.0625 = 0.9375, and dividing by that total keeps the result in 0..1.
// Cell counts stay whole, so every octave wraps at the tile's edge. At least one octave is needed,
// or the division is 0 / 0.
float fbm(float u, float v, int cells, std::uint32_t seed, int octaves = 4) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += noise(u, v, cells << i, seed + i) * amp;
        norm += amp;
        amp *= 0.5f;
    }
    return sum / norm;
}

struct Rgb {
    float r, g, b;
};
Rgb mix(Rgb a, Rgb b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }

// Colour of a pattern at one point, with u and v in 0..1. Seeds differ between the patterns, so
// two materials side by side do not show the same blotches.
Rgb shade(Pattern p, float u, float v) {
    switch (p) {
    case Pattern::Asphalt: {
        // The grit is one unsmoothed lattice value per 1/256 of the tile; taking 0.5 off lets it
        // darken as well as lighten.
        float n = fbm(u, v, 16, 11, 3), grit = lattice(static_cast<int>(u * 256), static_cast<int>(v * 256), 256, 12);
        return scale({0.42f, 0.42f, 0.44f}, 0.88f + 0.14f * n + 0.14f * (grit - 0.5f));
    }
    case Pattern::Grass: {
        float n = fbm(u, v, 8, 21), blades = lattice(static_cast<int>(u * 128), static_cast<int>(v * 256), 128, 22);
        return scale(mix({0.25f, 0.5f, 0.16f}, {0.42f, 0.62f, 0.22f}, n), 0.85f + 0.25f * blades);
    }
    case Pattern::Sand: {
        // The sine runs three whole waves along v, so it meets itself at the tile's edge; the
        // noise, which wraps too, only bends the ripples.
        float n = fbm(u, v, 8, 31, 3), ripple = 0.5f + 0.5f * std::sin((v + 0.3f * n) * 6.2831853f * 3);
        float grain = lattice(static_cast<int>(u * 256), static_cast<int>(v * 256), 256, 32);
        return scale({0.92f, 0.82f, 0.6f}, 0.9f + 0.035f * ripple + 0.06f * n + 0.05f * (grain - 0.5f));
    }
    case Pattern::Snow: {
        float n = fbm(u, v, 8, 41, 3);
        return mix({0.86f, 0.9f, 0.97f}, {1, 1, 1}, n);
    }
    case Pattern::Water: {
        float n = fbm(u, v, 4, 51, 4), w = 0.5f + 0.5f * std::sin((u + v * 0.3f + 0.3f * n) * 6.2831853f * 4);
        return mix({0.1f, 0.55f, 0.65f}, {0.3f, 0.8f, 0.85f}, 0.6f * n + 0.3f * w);
    }
    case Pattern::Bricks: {
        const float rows = 8, cols = 4;
        float y = v * rows;
        int row = static_cast<int>(y);
        // Odd rows slide by half a brick. Row 7 is odd and row 0 even, so the alternation carries
        // on from one tile to the next along v.
        float x = u * cols + (row % 2 ? 0.5f : 0.0f);
        float fx = x - std::floor(x), fy = y - row;
        // Joints come out equally thick both ways: 0.05 of a brick a quarter tile wide and 0.1 of
        // a row an eighth high are both 0.0125 of the tile.
        bool mortar = fx < 0.05f || fy < 0.1f;
        int brick = static_cast<int>(std::floor(x)) + row * 17;
        float tone = lattice(brick, row, 64, 61);
        float n = fbm(u, v, 16, 62, 2);
        if (mortar) return scale({0.78f, 0.76f, 0.72f}, 0.9f + 0.1f * n);
        return scale(mix({0.62f, 0.26f, 0.18f}, {0.75f, 0.38f, 0.26f}, tone), 0.85f + 0.2f * n);
    }
    case Pattern::Markings: {
        // Asphalt with a dashed white centre line and solid edge lines along v.
        Rgb road = shade(Pattern::Asphalt, u, v);
        // Four dashes per tile, each painted for 55% of its length. The count must stay whole for
        // the rhythm to continue across tiles.
        bool centre = std::fabs(u - 0.5f) < 0.02f && std::fmod(v * 4, 1.0f) < 0.55f;
        bool edge = std::fabs(u - 0.06f) < 0.015f || std::fabs(u - 0.94f) < 0.015f;
        return (centre || edge) ? Rgb{0.95f, 0.95f, 0.92f} : road;
    }
    case Pattern::Paint: {
        float n = fbm(u, v, 4, 71, 2);
        return scale({1, 1, 1}, 0.94f + 0.06f * n);
    }
    case Pattern::Dirt: {
        float n = fbm(u, v, 8, 81), pebble = lattice(static_cast<int>(u * 64), static_cast<int>(v * 64), 64, 82);
        // Cells above 0.93, roughly one in fourteen, are darkened as pebbles.
        return scale(mix({0.42f, 0.3f, 0.19f}, {0.58f, 0.44f, 0.3f}, n), pebble > 0.93f ? 0.75f : 1.0f);
    }
    case Pattern::Wood: {
        float n = fbm(u, v, 4, 91, 3);
        // Twenty-four whole waves across u make the streaks, and the noise shifts their phase so
        // that they wander.
        float grain = 0.5f + 0.5f * std::sin((u * 24 + 3 * n) * 6.2831853f);
        float plank = std::fmod(u * 4, 1.0f) < 0.03f ? 0.6f : 1.0f;
        return scale(mix({0.48f, 0.32f, 0.18f}, {0.66f, 0.47f, 0.28f}, grain), plank);
    }
    case Pattern::Concrete: {
        float n = fbm(u, v, 8, 101, 4);
        float joint = (std::fmod(u * 2, 1.0f) < 0.01f || std::fmod(v * 2, 1.0f) < 0.01f) ? 0.75f : 1.0f;
        return scale({0.72f, 0.71f, 0.68f}, (0.88f + 0.18f * n) * joint);
    }
    case Pattern::Rock: {
        float n = fbm(u, v, 4, 111, 5);
        return scale(mix({0.4f, 0.38f, 0.35f}, {0.62f, 0.6f, 0.56f}, n), 1.0f);
    }
    case Pattern::Leaves: {
        float n = fbm(u, v, 16, 121, 3);
        return mix({0.14f, 0.36f, 0.12f}, {0.3f, 0.55f, 0.2f}, n);
    }
    case Pattern::Metal: {
        float n = fbm(u * 0.1f, v, 32, 131, 2);
        return scale({0.75f, 0.76f, 0.78f}, 0.9f + 0.12f * n);
    }
    case Pattern::Glass: {
        return mix({0.35f, 0.5f, 0.6f}, {0.75f, 0.85f, 0.9f}, std::clamp(1.2f - u - v * 0.6f, 0.0f, 1.0f));
    }
    case Pattern::Neutral:
    case Pattern::Count:
        break;
    }
    // Reached by the cases that break out of the switch, and by a value outside the enum.
    float n = fbm(u, v, 8, 1, 3);
    return scale({0.9f, 0.9f, 0.9f}, 0.92f + 0.1f * n);
}

}  // namespace

// Lower-cases a copy of the name, then returns the first pattern with a word found anywhere in it,
// so the order of the tests is their priority: "sandstone" is Sand, as "sand" is tested before
// "stone".
Pattern patternByName(std::string_view raw) {
    std::string n(raw);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto has = [&](const char* w) { return n.find(w) != std::string::npos; };
    // Order matters: "road_markings" is a marking, not plain road.
    if (has("marking") || has("lane") || has("stripe")) return Pattern::Markings;
    // "street" contains "tree", so this test has to stay ahead of the one for leaves.
    if (has("asphalt") || has("road") || has("tarmac") || has("street")) return Pattern::Asphalt;
    if (has("grass") || has("lawn") || has("verge")) return Pattern::Grass;
    if (has("sand") || has("beach")) return Pattern::Sand;
    if (has("snow") || has("ice")) return Pattern::Snow;
    if (has("water") || has("sea") || has("river")) return Pattern::Water;
    if (has("brick")) return Pattern::Bricks;
    if (has("paint")) return Pattern::Paint;
    if (has("dirt") || has("mud") || has("soil") || has("earth")) return Pattern::Dirt;
    if (has("wood") || has("plank") || has("timber")) return Pattern::Wood;
    if (has("concrete") || has("pavement") || has("sidewalk") || has("kerb") || has("curb") || has("stone"))
        return Pattern::Concrete;
    if (has("rock") || has("cliff")) return Pattern::Rock;
    if (has("leaf") || has("leaves") || has("foliage") || has("tree")) return Pattern::Leaves;
    if (has("metal") || has("steel") || has("iron")) return Pattern::Metal;
    if (has("glass") || has("window")) return Pattern::Glass;
    return Pattern::Neutral;
}

// Returns size * size * 4 bytes, row by row; a size of 0 gives an empty vector, and a negative one
// is not allowed.
std::vector<std::uint8_t> buildPattern(Pattern p, int size) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Samples at pixel centres, so u and v stay strictly between 0 and 1 and the first and
            // last columns are one ordinary step apart across the seam.
            Rgb c = shade(p, (x + 0.5f) / size, (y + 0.5f) / size);
            std::uint8_t* o = &px[(static_cast<std::size_t>(y) * size + x) * 4];
            // The clamp keeps the conversion within a byte, and adding 0.5 rounds: 0.5 becomes
            // 128.
            o[0] = static_cast<std::uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
            o[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
            o[2] = static_cast<std::uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
            o[3] = 255;
        }
    return px;
}

std::vector<std::uint8_t> buildBlendNoise(int size) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float n = fbm((x + 0.5f) / size, (y + 0.5f) / size, 4, 7, 3);
            // Averaged octaves crowd around the middle, so 0.2..0.8 is stretched over the full
            // range and the rest is cut off: 0.2 gives 0, 0.5 gives 127, 0.8 gives 255.
            auto v = static_cast<std::uint8_t>(std::clamp((n - 0.2f) / 0.6f, 0.0f, 1.0f) * 255);
            std::uint8_t* o = &px[(static_cast<std::size_t>(y) * size + x) * 4];
            o[0] = o[1] = o[2] = v;
            o[3] = 255;
        }
    return px;
}

}  // namespace client
