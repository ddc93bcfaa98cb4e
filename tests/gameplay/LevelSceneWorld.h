/*
 * Lets a test build a driving scene around the real level controller and look at it from outside.
 * World::open hands the engine a builder that creates the nodes, keeps raw pointers to them in
 * World and then puts the same pointers into the controller's fields, so a test and the controller
 * see the same objects. Options leave parts out or add more at the end of the build. After open,
 * the test drives time with step and reads results through the pointers, the store and the scene
 * loader's request list. The builder captures the World's address and the controller gets pointers
 * to its material and textures, so a World must stay where it is while its scene lives.
 */
#pragma once
// A small parking-style driving scene built in code: the ad manager, the bus
// (vehicle controller and body), the level controller with its panels and
// texts, and per-level objects, start poses and intro objects.

#include <functional>
#include <string>
#include <vector>

#include "ads/AdsScript.h"
#include "frontend/MainMenuController.h"
#include "gameplay/Global_Game_Objects.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "packages/sceneloader.h"
#include "engine/ui.h"
#include "packages/vehicle.h"

namespace levelworld {

// Simulated time is counted in frames of this length, so step(60) advances one second and step(30)
// half a second, whatever the real clock does.
constexpr double kFrame = 1.0 / 60;

struct World {
    eng::Engine e;
    // These pointers stay null until open runs the builder. After that ads, settings, hud and
    // skipBtn can still be null, depending on the options, so check the options before following
    // them.
    game::Global_Game_Objects* gg = nullptr;
    game::AdsScript* ads = nullptr;
    eng::Node* bus = nullptr;
    eng::RigidBody* body = nullptr;
    eng::VehicleSettings* settings = nullptr;
    eng::Node *env = nullptr, *hud = nullptr, *fade = nullptr, *controls = nullptr, *startEngine = nullptr;
    eng::Node *complete = nullptr, *pausePanel = nullptr, *failPanel = nullptr, *failedText = nullptr;
    eng::Node *instructions = nullptr, *particles = nullptr, *noVideo = nullptr, *skipBtn = nullptr;
    eng::Node* followCamNode = nullptr;
    eng::Camera* followCam = nullptr;
    eng::UiText *levelText = nullptr, *bonusText = nullptr, *totalText = nullptr, *crashText = nullptr;
    eng::Material mat;
    eng::Texture sceneTex, tex1, tex2, tex3;
    // The three lists run in parallel: index i in each belongs to level i.
    std::vector<eng::Node*> levels, starts, cutscenes;

    struct Options {
        int levelCount = 3;
        bool parking = true;
        bool withAds = true;
        bool withHud = true;
        bool withSkipButton = true;
        bool withVehicleSettings = true;
        // Runs inside the scene build, after everything else exists.
        std::function<void(World&)> extra;
    };

    // The log is static and outlives a World, so it is emptied here to keep lines from an earlier
    // test out of checks on this one.
    World() { eng::Log::clear(); }

    // Builds and opens the scene; the first frame has not run yet.
    void open(const Options& o) {
        // This flag is static too, so a value left by an earlier test would otherwise carry over
        // into this scene.
        game::MainMenuController::IsNextLevel = false;
        // Both texture slots start with sceneTex, which is a different object from tex1, tex2 and
        // tex3. Comparing addresses therefore shows whether a slot still holds what the scene gave
        // it.
        mat.mainTexture = &sceneTex;
        mat.setTexture("_EmissionMap", &sceneTex);
        // The options are captured by copy, so the builder does not depend on the caller's object
        // staying alive.
        e.openScene("Night Parking Lot", [this, o](eng::Engine& en) {
            if (o.withAds) ads = en.createNode("Ads")->add<game::AdsScript>();
            if (o.withVehicleSettings) settings = en.createNode("VehicleSettings")->add<eng::VehicleSettings>();
            en.createNode("Ground")->add<eng::PlaneCollider>();
            bus = en.createNode("Bus");
            bus->setTag("Player");
            // The bus begins far from the start poses made below (with three levels they end at x
            // 20, z -10), so a bus found on a start pose must have been moved there.
            bus->setPosition({100, 0, 100});
            bus->add<eng::BoxCollider>([](eng::BoxCollider& b) { b.size = {2.5f, 3, 10}; });
            body = bus->add<eng::RigidBody>();
            bus->add<eng::VehicleController>([](eng::VehicleController& v) { v.keyboardControl = false; });
            followCamNode = en.createNode("FollowCam");
            followCam = followCamNode->add<eng::Camera>();
            auto hidden = [&en](const char* name) {
                eng::Node* n = en.createNode(name);
                n->hide();
                return n;
            };
            env = hidden("Environment");
            // Without the option no node is made and the controller's HUD field receives null,
            // which lets a test cover a scene that lacks it. The skip button works the same way.
            hud = o.withHud ? en.createNode("HUD") : nullptr;
            fade = hidden("Fade");
            controls = en.createNode("Controls");
            startEngine = hidden("StartEngine");
            complete = hidden("Complete");
            pausePanel = hidden("Pause");
            failPanel = hidden("Fail");
            failedText = hidden("MissionFailed");
            instructions = hidden("Instructions");
            particles = hidden("Particles");
            noVideo = hidden("NoVideo");
            skipBtn = o.withSkipButton ? hidden("Skip") : nullptr;
            auto text = [&en](const char* name) { return en.createNode(name)->add<eng::UiText>(); };
            levelText = text("LevelReward");
            bonusText = text("BonusReward");
            totalText = text("TotalReward");
            crashText = text("CrashChance");
            // The lists are emptied first because the builder appends to them; running it again
            // would otherwise leave nodes of the previous build at the low indices.
            levels.clear();
            starts.clear();
            cutscenes.clear();
            for (int i = 0; i < o.levelCount; ++i) {
                levels.push_back(hidden(("Level" + std::to_string(i)).c_str()));
                eng::Node* s = en.createNode("Start" + std::to_string(i));
                // Each level gets its own pose so that a mix-up of indices shows. Level 2, for
                // example, starts at (20, 0, -10) turned by 60 degrees, while level 0 starts at
                // the origin unturned.
                s->setPosition({static_cast<float>(10 * i), 0, static_cast<float>(-5 * i)});
                s->setRotation(eng::Quat::euler({0, static_cast<float>(30 * i), 0}));
                starts.push_back(s);
                cutscenes.push_back(hidden(("Cutscene" + std::to_string(i)).c_str()));
            }
            // The controller is created after the nodes it refers to, since its fields are filled
            // from the pointers stored above.
            gg = en.createNode("GameController")->add<game::Global_Game_Objects>([this, o](game::Global_Game_Objects& g) {
                for (auto* n : levels) g.Levels.push_back(n);
                for (auto* n : starts) g.StartPosition.push_back(n);
                for (auto* n : cutscenes) g.CutscenesObjects.push_back(n);
                g.AllEnvironemnt = env;
                g.HUD = hud;
                g.CameraFade = fade;
                g.All_Controller_Btn = controls;
                g.Start_Engine_Btn = startEngine;
                g.CompletePenal = complete;
                g.Pause_Penal = pausePanel;
                g.Fail_Penal = failPanel;
                g.MissionFailedText = failedText;
                g.FollowCam = followCam;
                g.IsparkingMode = o.parking;
                g.instructionsPenal = instructions;
                g.SuccessWinParticles = particles;
                g.VideoNotAvailablePenal = noVideo;
                g.SkipCutSceneBtn = skipBtn;
                g.LevelRewardText = levelText;
                g.BonusRewardText = bonusText;
                g.TotalRewardText = totalText;
                g.CrashChanceText = crashText;
                g.SchoolBusMat = &mat;
                g.Bus1 = &tex1;
                g.Bus2 = &tex2;
                g.Bus3 = &tex3;
                g.vehicleSettings = settings;
            });
            if (o.extra) o.extra(*this);
        });
    }

    void step(int n = 1) { e.stepFrames(n, kFrame); }
    const std::vector<std::string>& loads() { return eng::sceneLoader().requests(); }
    eng::ProgressStore& store() { return e.store(); }
};

}  // namespace levelworld
