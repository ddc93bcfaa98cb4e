#pragma once
// The star award: shows `ea` star objects one after another, `delay` seconds
// apart, after a first wait of `currentDelay`; the down-arrow key or Reset()
// starts the run again. Counts game time, so it stands still while paused.

#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace game {

class starFxController : public eng::Component {
public:
    std::vector<eng::Ref<eng::Node>> starFX;
    int ea = 0;
    int currentEa = 0;
    float delay = 0;
    float currentDelay = 0;
    bool isEnd = false;
    static inline eng::Ref<starFxController> myStarFxController;

    void onCreate() override;
    void onFrame() override;

    void Reset();

private:
    bool reportedShort_ = false;
};

}  // namespace game
