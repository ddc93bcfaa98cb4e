/*
 * Checks what Bus_Colliders does when its scene starts: it attaches the passenger path to the bus
 * and asks the narrator for the opening message. The first test wires up a full scene and follows
 * the path's pose and then the message over time; the second leaves the references out and expects
 * logged errors instead.
 */
#include <gtest/gtest.h>

#include "gameplay/Bus_Colliders.h"
#include "gameplay/GamePlay_Sound_Manager.h"
#include "gameplay/Varnok_Bus.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"

using namespace eng;
using game::Bus_Colliders;
using game::GamePlay_Sound_Manager;
using game::Varnok_Bus;

TEST(Bus_CollidersTest, CarriesThePassengerPathAndAsksForTheOpeningNarration) {
    Engine e;
    Node *bus = nullptr, *path = nullptr, *panel = nullptr;
    Bus_Colliders* bc = nullptr;
    Varnok_Bus* vb = nullptr;
    AudioSource* voice = nullptr;
    e.openScene("Game_Play 2", [&](Engine& en) {
        panel = en.createNode("Panel");
        // Starts hidden, so its appearance later shows that the message was delivered.
        panel->hide();
        UiText* text = en.createNode("Text", panel)->add<UiText>();
        voice = en.createNode("Voice")->add<AudioSource>();
        en.createNode("Narrator")->add<GamePlay_Sound_Manager>([&](GamePlay_Sound_Manager& g) {
            g.Notisfications = voice;
            g.TypewriterObj = panel;
            g.TypewriterText = text;
        });
        path = en.createNode("SoldierPath");
        Node* mark = en.createNode("PathMark");
        mark->setPosition({3, 0, 7});
        mark->setRotation(Quat::euler({0, 90, 0}));
        bus = en.createNode("Bus");
        bus->setPosition({1, 0, 2});
        // The mark gets its world pose first and is parented afterwards; it keeps that pose, which
        // is why the path is expected at (3, 0, 7) and not at an offset from the bus.
        mark->setParent(bus);
        bc = bus->add<Bus_Colliders>([&](Bus_Colliders& b) {
            b.BusPath = path;
            b.BusPathPosition = mark;
        });
        vb = bus->add<Varnok_Bus>();
    });
    // No frame has been stepped yet, so the instance and the attached path must be ready once the
    // scene is open.
    EXPECT_EQ(Bus_Colliders::instance.get(), bc);
    EXPECT_EQ(path->parent(), bus);
    EXPECT_LT(Vec3::distance(path->position(), {3, 0, 7}), 1e-4f);
    EXPECT_LT(Quat::angle(path->rotation(), Quat::euler({0, 90, 0})), 0.01f);
    // Moving the bus now carries the path along.
    bus->setPosition({11, 0, 2});
    // The bus moved 10 along x, so the path goes from 3 to 13.
    EXPECT_LT(Vec3::distance(path->position(), {13, 0, 7}), 1e-4f);

    e.step(1.0 / 60);
    EXPECT_EQ(Varnok_Bus::instance.get(), vb);
    e.stepSeconds(1.9);
    // About 1.92 s have passed here and about 2.12 s after the next step, which places the message
    // around two seconds in.
    EXPECT_FALSE(panel->shown());
    e.stepSeconds(0.2);
    EXPECT_TRUE(panel->shown());
    EXPECT_EQ(voice->playCount(), 1);
}

TEST(Bus_CollidersTest, WithoutANarratorTheRequestIsLogged) {
    Log::clear();
    Engine e;
    // Neither a narrator nor a path is set, and the frame must still complete, with one error
    // logged for each.
    e.openScene("Game_Play 2", [&](Engine& en) { en.createNode("Bus")->add<Bus_Colliders>(); });
    e.step(1.0 / 60);
    EXPECT_TRUE(Log::has(LogLevel::Error, "Missing reference: GamePlay_Sound_Manager.instance"));
    EXPECT_TRUE(Log::has(LogLevel::Error, "Missing reference: Bus_Colliders.BusPath"));
}
