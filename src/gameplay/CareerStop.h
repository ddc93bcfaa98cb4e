#pragma once
// What the career stops (pickups and drops) do to the scene over and over:
// freeze or free the bus, switch cameras, set animator flags, call the
// narrator and the banner hooks. A missing piece is a scene fault: one
// error line, and that step is skipped.

#include <algorithm>
#include <string>

#include "ads/AdsScript.h"
#include "gameplay/GamePlay_Sound_Manager.h"
#include "packages/animation.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "packages/pathfollow.h"
#include "engine/physics.h"
#include "engine/render.h"

namespace game::career {

// Component T on `n`, or nullptr with an error naming `what`.
template <class T>
T* part(eng::Node* n, const std::string& what) {
    if (!n) {
        eng::Log::error("Missing reference: " + what);
        return nullptr;
    }
    T* c = n->get<T>();
    if (!c) eng::Log::error("Missing reference: " + what + " on \"" + n->name() + "\"");
    return c;
}

// A kinematic bus stands dead still; physics moves it again once cleared.
inline void freezeBus(const eng::Ref<eng::Node>& bus, bool frozen, const char* what) {
    if (auto* rb = part<eng::RigidBody>(bus.get(), std::string(what) + " rigid body")) rb->setKinematic(frozen);
}

inline void setCamera(const eng::Ref<eng::Node>& n, bool on, const char* what) {
    if (auto* c = part<eng::Camera>(n.get(), std::string(what) + " camera")) c->setEnabled(on);
}

inline void setFlag(eng::Node* n, const char* flag, const std::string& what) {
    if (auto* a = part<eng::Animator>(n, what + " animator")) a->setFlag(flag, true);
}

inline void narrate(int nots, int wait) {
    if (auto* n = eng::need(GamePlay_Sound_Manager::instance, "GamePlay_Sound_Manager instance")) n->PlaySound(nots, wait);
}

// The banners of a finished level.
inline void completionBanners() {
    if (auto* a = ads()) {
        a->ShowBanner2("TopRight");
        a->ShowBanner("BottomRight");
    }
}

// The stop's own marker: its box collider always, its mesh renderer when asked.
inline void switchOffStop(eng::Component& stop, bool renderer) {
    if (auto* b = part<eng::BoxCollider>(&stop.node(), "own box collider")) b->setEnabled(false);
    if (renderer)
        if (auto* r = part<eng::MeshRenderer>(&stop.node(), "own mesh renderer")) r->setEnabled(false);
}

}  // namespace game::career

#include "gameplay/Global_Game_Objects.h"
#include "engine/ui.h"

namespace game::career {

// The level controller of the older career scenes, or nullptr with an error.
inline Global_Game_Objects* controller() { return eng::need(Global_Game_Objects::instance, "Global_Game_Objects instance"); }

// Its HUD is optional (a scene without one has nothing to hide).
inline void setHud(bool on) {
    if (auto* g = controller())
        if (g->HUD) g->HUD->setShown(on);
}

inline void setDrivingButtons(bool on) {
    if (auto* g = controller()) eng::setShown(g->All_Controller_Btn, on, "Global_Game_Objects.All_Controller_Btn");
}

inline void playDoor(const eng::Ref<eng::Animator>& door, const char* state, const char* what) {
    if (auto* a = eng::need(door, what)) a->play(state);
}

// One step of a stop's waiting gauge; false once it is full. Sums of 0.01
// fall a hair short of 1 in floating point, so "full" allows for that: the
// gauge fills in exactly 100 steps, as the stop is meant to last.
inline bool gaugeStep(eng::UiImage& g) {
    if (g.fillAmount >= 1 - 1e-4f) {
        g.fillAmount = 1;
        return false;
    }
    g.fillAmount = std::min(1.0f, g.fillAmount + 0.01f);
    return true;
}

}  // namespace game::career
