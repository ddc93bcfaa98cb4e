// The flight approaches each node by a fraction of the remaining way per
// frame, measured in real time so that a paused game (time scale near zero)
// still shows its intro; the closing move counts game time and crawls then.

#include "gameplay/Level_Start_CutScene.h"

#include "gameplay/CameraFlight.h"
#include "gameplay/Global_Game_Objects.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "packages/vehicle.h"

namespace game {

using flight::switchCamera;

void Level_Start_CutScene::onShow() {
    if (auto* vc = engine().findComponent<eng::VehicleController>())
        Bus = &vc->node();
    else
        eng::Log::error("Level_Start_CutScene: no vehicle controller in the scene");
    Global_Game_Objects* g = levelController();
    if (g && !g->IsparkingMode) {
        if (auto* hud = g->HUD.get()) hud->hide();
    }
    instance = this;
    if (g) {
        g->AI_Move = false;
        if (auto* skip = g->SkipCutSceneBtn.get()) skip->show();
    }
    eng::show(Fade, "Fade");
    if (g) {
        eng::hide(g->All_Controller_Btn, "All_Controller_Btn");
        eng::hide(g->Start_Engine_Btn, "Start_Engine_Btn");
    }
    eng::hide(StartEngineButton, "StartEngineButton");
    switchCamera(followCam.get(), false, "followCam");
    startRoutine(StartCamAnimation());
    if (g) eng::show(g->instructionsPenal, "instructionsPenal");
}

eng::Routine Level_Start_CutScene::StartCamAnimation() {
    co_await flight::flyWaypoints(node(), waypoints, animSpeedd, Bus, minStopDistance);
    endOfFlight();
    co_await eng::WaitFrame{};
}

void Level_Start_CutScene::endOfFlight() {
    Global_Game_Objects* g = levelController();
    eng::show(StartEngineButton, "StartEngineButton");
    if (g && !g->IsparkingMode) {
        if (auto* hud = g->HUD.get()) hud->show();
    }
    switchCamera(&node(), false, "Level_Start_CutScene");
    switchCamera(followCam.get(), true, "followCam");
    eng::hide(CutSceneObj, "CutSceneObj");
    if (g) eng::show(g->Start_Engine_Btn, "Start_Engine_Btn");
    eng::show(Fade, "Fade");
    if (g) {
        if (auto* skip = g->SkipCutSceneBtn.get()) skip->hide();
        g->AI_Move = true;
    }
    disableUntilShown();  // a second showing repeats the whole intro
}

void Level_Start_CutScene::SkipCutScene() {
    Global_Game_Objects* g = levelController();
    if (g) {
        if (auto* skip = g->SkipCutSceneBtn.get()) skip->hide();
    }
    eng::show(StartEngineButton, "StartEngineButton");
    if (g && !g->IsparkingMode) {
        if (auto* hud = g->HUD.get()) hud->show();
    }
    switchCamera(&node(), false, "Level_Start_CutScene");
    switchCamera(followCam.get(), true, "followCam");
    eng::hide(CutSceneObj, "CutSceneObj");
    if (g) {
        eng::show(g->Start_Engine_Btn, "Start_Engine_Btn");
        g->AI_Move = true;
    }
    eng::show(Fade, "Fade");
    disableUntilShown();  // a second showing repeats the whole intro
}

void Level_Start_CutScene::SetFollowCam() {
    eng::hide(StartEngineButton, "StartEngineButton");
    // After the hand-over the cut-scene object is usually hidden; the closing
    // move would only turn a camera that is already off.
    if (node().activeInTree()) startRoutine(FinalAnimation());
}

eng::Routine Level_Start_CutScene::FinalAnimation() {
    co_await flight::closeIn(node(), finalPosition, animSpeedd, Bus, minStopDistance);
}

REGISTER_COMPONENT(Level_Start_CutScene) {
    t.field("waypoints", &Level_Start_CutScene::waypoints);
    t.field("StartEngineButton", &Level_Start_CutScene::StartEngineButton);
    t.field("followCam", &Level_Start_CutScene::followCam);
    t.field("Fade", &Level_Start_CutScene::Fade);
    t.field("CutSceneObj", &Level_Start_CutScene::CutSceneObj);
    t.field("animSpeedd", &Level_Start_CutScene::animSpeedd);
    t.field("Bus", &Level_Start_CutScene::Bus);
    t.field("minStopDistance", &Level_Start_CutScene::minStopDistance);
    t.field("finalPosition", &Level_Start_CutScene::finalPosition);
    t.op("SkipCutScene", &Level_Start_CutScene::SkipCutScene);
    t.op("SetFollowCam", &Level_Start_CutScene::SetFollowCam);
}

}  // namespace game
