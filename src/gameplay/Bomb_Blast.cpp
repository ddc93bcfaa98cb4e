/*
 * Plays a timed failure sequence when a body tagged "Player" hits the mine. onBodyEnter remembers
 * the body in Bus and starts FailWait, which hides the bus, copies in the blast and then the wreck
 * camera, and ends with the panel and banners. A missing scene piece is logged and its step
 * skipped, so the sequence still reaches its end.
 */
#include "gameplay/Bomb_Blast.h"

#include "ads/AdsScript.h"
#include "gameplay/GamePlay_Sound_Manager.h"
#include "packages/camshake.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/registry.h"
#include "engine/render.h"

namespace game {

namespace {
void narrate(int nots) {
    if (auto* n = eng::need(GamePlay_Sound_Manager::instance, "GamePlay_Sound_Manager instance")) n->PlaySound(nots, 0);
}
void copyHere(const eng::Ref<eng::Node>& original, eng::Vec3 at, const char* what) {
    if (eng::Node* o = eng::need(original, what)) eng::engine().copy(*o, at, eng::Quat::identity());
}
}  // namespace

void Bomb_Blast::onBodyEnter(eng::Collider& other) {
    if (other.node().tag() != "Player") return;
    // Replaces whatever the scene put in the field; FailWait hides this node later.
    Bus = &other.node();
    // This is the collider that drove in, not the mine's own.
    other.setEnabled(false);
    if (auto* r = get<eng::MeshRenderer>())
        r->setEnabled(false);
    else
        eng::logMissing("Bomb_Blast: own mesh renderer");
    startRoutine(FailWait());
}

// The mine's object stays active (only its renderer and first child go), so
// this always runs through to the failure panel.
eng::Routine Bomb_Blast::FailWait() {
    if (eng::Node* c = node().child(0))
        c->hide();
    else
        eng::logMissing("Bomb_Blast: first child of the mine");
    co_await eng::WaitSeconds{0.2};

    eng::hide(Bus, "Bomb_Blast.Bus");
    // The blast is placed at the mine, so hiding the bus first does not matter to it.
    eng::Vec3 here = node().position();
    copyHere(Blast_Particels, here, "Bomb_Blast.Blast_Particels");
    if (auto* s = eng::need(CamShake, "Bomb_Blast.CamShake")) s->ShakeOnce(1, 8, 0.4f, 4);
    co_await eng::WaitSeconds{1};

    if (eng::Node* cam = eng::need(Main_Cam, "Bomb_Blast.Main_Cam")) {
        if (auto* c = cam->get<eng::Camera>())
            c->setEnabled(false);
        else
            eng::logMissing("Bomb_Blast.Main_Cam camera");
    }
    // Copied in after the main camera has been dealt with, and also when that camera was not
    // found.
    copyHere(DestroyCam, node().position(), "Bomb_Blast.DestroyCam");
    narrate(8);  // "Oh no Level Failed"
    co_await eng::WaitSeconds{3};

    narrate(7);  // "You Busted Avoid Mines!"
    co_await eng::WaitSeconds{4};

    // The waits add up to 0.2 + 1 + 3 + 4 = 8.2 seconds between the hit and the panel.
    eng::show(Fail_Penal, "Bomb_Blast.Fail_Penal");
    if (auto* a = ads()) {
        a->ShowBanner2("TopRight");
        a->ShowBanner("BottomRight");
    }
}

REGISTER_COMPONENT(Bomb_Blast) {
    t.field("DestroyCam", &Bomb_Blast::DestroyCam);
    t.field("Blast_Particels", &Bomb_Blast::Blast_Particels);
    t.field("Bus", &Bomb_Blast::Bus);
    t.field("Fail_Penal", &Bomb_Blast::Fail_Penal);
    t.field("Main_Cam", &Bomb_Blast::Main_Cam);
    t.field("CamShake", &Bomb_Blast::CamShake);
}

}  // namespace game
