#pragma once
// Raising a mode's unlock counter when a level of that mode is completed:
// only while "Mode" names that mode, and only upwards, to "Level" + 1.

#include <string>

namespace game {

// If "Mode" == mode and the stored `counterKey` <= "Level", writes
// "Level" + 1 into it (saturating at the 32-bit maximum) and returns true;
// otherwise leaves it and returns false.
bool raiseUnlockCounter(int mode, const std::string& counterKey);

// Stored integer `key` += delta, computed in 64 bits and held within the
// 32-bit range (coin sums and counters never wrap). Returns the new value.
int addStoredInt(const std::string& key, long long delta);

}  // namespace game
