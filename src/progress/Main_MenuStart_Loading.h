#pragma once
// The main menu's start overlay. Coming from the start loading scene it
// covers the menu for 2 seconds; on every other menu start it goes at once.
// Either way the menu's top banner follows.

#include "engine/component.h"

namespace game {

class Main_MenuStart_Loading : public eng::Component {
public:
    void onCreate() override;
    void EnableFalse();
};

}  // namespace game
