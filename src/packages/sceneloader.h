#pragma once
// The scene loader package: loads a scene by name behind its own loading
// screen. Headless the loading screen is a flag; the load itself is an
// ordinary scene request carried out at the start of the next frame.

#include <string>
#include <vector>

namespace eng {

class SceneLoader {
public:
    // Shows the loading screen and requests `scene`; the last request of a
    // frame wins. The screen goes once the request has been carried out, at
    // the start of the next frame. A scene that is not in the scene list is
    // refused (the engine logs it) and raises no screen, which would never go.
    void load(const std::string& scene);
    bool loadingScreenShown() const { return loadingScreen_; }
    // Every scene asked for, in order, refused ones included (tests read it).
    const std::vector<std::string>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

private:
    bool loadingScreen_ = false;
    std::vector<std::string> requests_;
};

// The scene loader of the current engine.
SceneLoader& sceneLoader();

}  // namespace eng
