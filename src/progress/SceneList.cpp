#include "progress/SceneList.h"

#include "engine/engine.h"
#include "engine/log.h"

namespace game {

bool addGameScenes(eng::Engine& eng, const std::string& contentDir) {
    if (!eng.sceneList().empty()) {
        eng::Log::error("The game's scenes must come first in the scene list; " +
                        std::to_string(eng.sceneList().size()) + " scene(s) are listed already");
        return false;
    }
    for (const auto& s : kGameScenes) eng.addSceneFile(s.name, contentDir + "/" + s.file + ".json");
    // A level or menu that fails to load sends the player back to the main menu.
    eng.setFallbackScene(kMainMenuScene);
    return true;
}

}  // namespace game
