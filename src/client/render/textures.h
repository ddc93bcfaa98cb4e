#pragma once
// The procedural textures that material and terrain texture names stand for.
// A name is matched by the words in it ("day/grass", "Asphalt_2",
// "road_markings"); patterns carry their own colours, so a white material
// shows them as they are and a coloured one tints them. An unknown name gets
// a neutral light-grey grain.

#include <cstdint>
#include <string_view>
#include <vector>

namespace client {

enum class Pattern : int {
    Neutral = 0,
    Asphalt,
    Grass,
    Sand,
    Snow,
    Water,
    Bricks,
    Markings,
    Paint,
    Dirt,
    Wood,
    Concrete,
    Rock,
    Leaves,
    Metal,
    Glass,
    Count
};

Pattern patternByName(std::string_view name);
// RGBA8 pixels, `size` x `size`, tileable.
std::vector<std::uint8_t> buildPattern(Pattern p, int size);
// Broad grey noise over the whole 0..255 range, for blending terrain layers.
std::vector<std::uint8_t> buildBlendNoise(int size);

}  // namespace client
