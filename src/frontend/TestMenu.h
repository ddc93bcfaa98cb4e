#pragma once
// A test menu: cycles five buses, scales the screen resolution once at start
// and starts a level by the stored mode (modes 1 to 3 only, by build
// position).

#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace game {

class TestMenu : public eng::Component {
public:
    float resolutionScale = 1;
    std::vector<eng::Ref<eng::Node>> Buses;
    int busNo = 0;

    void onFirstFrame() override;

    void Nextbus();
    void Prebus();
    void SelectBus();
    void Mode(int L);
    void LevelSelect(int L);

private:
    void showBus();
};

}  // namespace game
