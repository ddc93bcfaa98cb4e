#pragma once
// The start loading scene: leaves the flag that the main menu's start overlay
// looks for and hands over to the main menu through the scene loader.

#include "engine/component.h"

namespace game {

class Start_Loading : public eng::Component {
public:
    void onFirstFrame() override;
    void ShowVideoAds() {}
};

}  // namespace game
