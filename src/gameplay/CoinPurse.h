#pragma once
// Coin sums on stored counters. Stored integers are 32-bit: a sum is taken
// in 64 bits and held at the 32-bit limits rather than wrapping round, so a
// rich player never ends up in debt.

#include <cstdint>
#include <limits>
#include <string>

#include "platform/engine.h"

namespace game {

inline std::int32_t saturate32(std::int64_t v) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v < lo ? lo : v > hi ? hi : v);
}

// "key" += amount; returns the value written.
inline std::int32_t addCoins(const std::string& key, std::int64_t amount) {
    auto& s = eng::store();
    std::int32_t v = saturate32(std::int64_t{s.readInt(key)} + amount);
    s.writeInt(key, v);
    return v;
}

}  // namespace game
