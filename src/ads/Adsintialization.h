#pragma once
// Start-up helper of the ad networks: brings the video network up with the
// build's game identifier and offers a button that leaves for the scene
// after the splash.

#include <string>

#include "engine/component.h"
#include "engine/ref.h"

namespace game {

class Adsintialization : public eng::Component {
public:
    // The video network's game identifier (a build setting, seven digits).
    std::string gameId = "1000000";
    bool testMode = false;

    static inline eng::Ref<Adsintialization> instance;

    void onFirstFrame() override;
    void Loading();
};

}  // namespace game
