#include "progress/UnlockRule.h"

#include <cstdint>
#include <limits>

#include "engine/engine.h"

namespace game {

bool raiseUnlockCounter(int mode, const std::string& counterKey) {
    auto& s = eng::store();
    if (s.readInt("Mode") != mode) return false;
    const std::int32_t counter = s.readInt(counterKey);
    const std::int32_t level = s.readInt("Level");
    if (counter > level) return false;
    // A "Level" already at the maximum cannot go one higher; keep it there.
    const std::int32_t next = level == std::numeric_limits<std::int32_t>::max() ? level : level + 1;
    s.writeInt(counterKey, next);
    return true;
}

int addStoredInt(const std::string& key, long long delta) {
    auto& s = eng::store();
    const long long lo = std::numeric_limits<std::int32_t>::min();
    const long long hi = std::numeric_limits<std::int32_t>::max();
    // Any delta beyond the span of the range saturates alike; bounding it keeps the sum exact.
    const long long span = hi - lo;
    const long long d = delta < -span ? -span : (delta > span ? span : delta);
    const long long sum = static_cast<long long>(s.readInt(key)) + d;
    const auto v = static_cast<std::int32_t>(sum < lo ? lo : (sum > hi ? hi : sum));
    s.writeInt(key, v);
    return v;
}

}  // namespace game
