/*
 * Looks up a path container once, on the first frame, and hands it to the path mover on the same
 * object.
 */
#include "gameplay/Soldier_Find_Bus_Path.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "packages/pathfollow.h"
#include "engine/registry.h"

namespace game {

void Soldier_Find_Bus_Path::onFirstFrame() {
    Bus_Path = eng::engine().findComponent<eng::PathContainer>();
    // Without a path the mover is left as it was.
    if (!Bus_Path) return;
    if (auto* m = get<eng::PathMover>())
        m->SetPath(Bus_Path);
    else
        eng::logMissing("Soldier_Find_Bus_Path: path mover");
}

REGISTER_COMPONENT(Soldier_Find_Bus_Path) { t.field("Bus_Path", &Soldier_Find_Bus_Path::Bus_Path); }

}  // namespace game
