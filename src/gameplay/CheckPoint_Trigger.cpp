#include "gameplay/CheckPoint_Trigger.h"

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/registry.h"

namespace game {

void CheckPoint_Trigger::onBodyEnter(eng::Collider& other) {
    if (Last) {
        node().destroy();
        return;
    }
    if (other.node().tag() != "Player") return;
    if (eng::Node* a = AuidoPick.get()) {
        if (auto* src = a->get<eng::AudioSource>())
            src->play();
        else
            eng::logMissing("CheckPoint_Trigger.AuidoPick audio source");
    }
    if (eng::Node* n = Next_check.get()) n->show();
    // The chain's shared sound is part of the scene; without it the
    // checkpoint stays (the route cannot go on past it).
    eng::Node* shared = eng::engine().findByName("CheckPoint_Sound");
    auto* src = shared ? shared->get<eng::AudioSource>() : nullptr;
    if (!src) return eng::logMissing("\"CheckPoint_Sound\" audio source");
    src->play();
    node().destroy();
}

REGISTER_COMPONENT(CheckPoint_Trigger) {
    t.field("Next_check", &CheckPoint_Trigger::Next_check);
    t.field("AuidoPick", &CheckPoint_Trigger::AuidoPick);
    t.field("Last", &CheckPoint_Trigger::Last);
}

}  // namespace game
