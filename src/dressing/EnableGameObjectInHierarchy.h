#pragma once
// Reveals `Next` after `Delay` seconds, then goes away; a chain of these
// reveals objects one after another. It counts both game and real time and
// acts at whichever comes first, so the reveal also happens while the game
// is paused.

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace game {

class EnableGameObjectInHierarchy : public eng::Component {
public:
    eng::Ref<eng::Node> Next;  // may be unset
    float Delay = 1;

    void onShow() override;
    void onFirstFrame() override;

    void GameObjectToEnable();

private:
    eng::Routine revealInRealTime();
};

}  // namespace game
