#pragma once
// A test menu: cycles three trucks (each writes "Vehicle" as it comes on
// show) and starts the chosen level at build position 1.

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace game {

class ManuTest : public eng::Component {
public:
    eng::Ref<eng::Node> Truck1;
    eng::Ref<eng::Node> Truck2;
    eng::Ref<eng::Node> truck3;
    eng::Ref<eng::Node> MainPenal;
    eng::Ref<eng::Node> LevelPenal;
    eng::Ref<eng::Node> Loading;
    int i = 0;

    void onFirstFrame() override;

    void Play();
    void SelectLevel(int level);
    void nextTruck();
};

}  // namespace game
