/*
 * Records each requested scene name and raises the loading flag before handing the actual load to
 * the engine.
 */
#include "platform/sceneloader.h"

#include "platform/engine.h"
#include "platform/log.h"

namespace eng {

void SceneLoader::load(const std::string& scene) {
    requests_.push_back(scene);
    loadingScreen_ = true;
    Log::info("Loading scene \"" + scene + "\"");
    engine().loadScene(scene);
}

SceneLoader& sceneLoader() { return engine().service<SceneLoader>(); }

}  // namespace eng
