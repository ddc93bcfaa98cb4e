#include "packages/sceneloader.h"

#include "engine/engine.h"
#include "engine/log.h"

namespace eng {

void SceneLoader::load(const std::string& scene) {
    requests_.push_back(scene);
    Log::info("Loading scene \"" + scene + "\"");
    Engine& e = engine();
    e.loadScene(scene);
    if (e.scenePosition(scene) < 0) return;
    loadingScreen_ = true;
    // Frame hooks run right after the frame's scene request has been carried out.
    e.addFrameHook(this, [this] { loadingScreen_ = false; });
}

SceneLoader& sceneLoader() { return engine().service<SceneLoader>(); }

}  // namespace eng
