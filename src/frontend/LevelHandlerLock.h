#pragma once
// A level page whose buttons 2 to 20 open from stored string flags
// ("Level_unlock<n>" = "T"). It looks once, before its first frame; buttons
// without the flag stay as the scene made them.

#include "engine/component.h"
#include "engine/ref.h"

namespace eng {
class UiButton;
}

namespace game {

class LevelHandlerLock : public eng::Component {
public:
    eng::Ref<eng::UiButton> level2, level3, level4, level5, level6, level7, level8, level9, level10, level11,
        level12, level13, level14, level15, level16, level17, level18, level19, level20;

    void onFirstFrame() override;
};

}  // namespace game
