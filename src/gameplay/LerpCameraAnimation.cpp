// The same fly-through as the level intro, started once. In a won parking
// level it is the end-of-level camera: the moment the flight ends is the
// moment the level counts as completed (unlock, reward, panel).

#include "gameplay/LerpCameraAnimation.h"

#include "ads/AdsScript.h"
#include "gameplay/CameraFlight.h"
#include "gameplay/Global_Game_Objects.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "packages/vehicle.h"
#include "progress/UnlockRule.h"

namespace game {

using flight::switchCamera;

void LerpCameraAnimation::onFirstFrame() {
    // A controller that is found replaces the bus assigned by the scene, and this has to come
    // before the flight starts because flyWaypoints is handed Bus. With none found, the assigned
    // bus is kept.
    if (auto* vc = engine().findComponent<eng::VehicleController>())
        Bus = &vc->node();
    else
        eng::Log::error("LerpCameraAnimation: no vehicle controller in the scene");
    eng::show(Fade, "Fade");
    eng::hide(StartEngineButton, "StartEngineButton");
    switchCamera(followCam.get(), false, "followCam");
    Global_Game_Objects* g = levelController();
    if (g && g->IsparkingMode) eng::show(g->SuccessWinParticles, "SuccessWinParticles");
    startRoutine(StartCamAnimation());
    if (g) eng::hide(g->All_Controller_Btn, "All_Controller_Btn");
}

eng::Routine LerpCameraAnimation::StartCamAnimation() {
    // Everything that concludes a won level hangs on this wait: endOfFlight runs only once the
    // flight is over, so a routine stopped early leaves the level without its unlocks, reward and
    // panel.
    co_await flight::flyWaypoints(node(), waypoints, animSpeedd, Bus, minStopDistance);
    endOfFlight();
    co_await eng::WaitFrame{};
}

void LerpCameraAnimation::endOfFlight() {
    eng::show(StartEngineButton, "StartEngineButton");
    Global_Game_Objects* g = levelController();
    // This is the component's own flag, while onFirstFrame tests the controller's IsparkingMode;
    // particles shown there are hidden here only when both are set.
    if (isParkingMode) {
        if (g) eng::hide(g->SuccessWinParticles, "SuccessWinParticles");
        // The unlock counters need no controller, so a scene without one goes without the reward
        // and the panel but still records its progress.
        raiseUnlockCounter(1, "NightPUnlock");
        raiseUnlockCounter(2, "DayPUnlock");
        raiseUnlockCounter(4, "WaterLandUnlock");
        raiseUnlockCounter(5, "StreetUnlock");
        if (g) {
            // Called once per level because only onFirstFrame starts the flight that leads here; a
            // further start of StartCamAnimation would call it again.
            g->calculateScoreOnMissionComlplete();
            eng::show(g->CompletePenal, "CompletePenal");
        }
        if (auto* a = ads()) {
            a->ShowBanner2("TopRight");
            a->ShowBanner("BottomRight");
        }
    }
    if (g) eng::show(g->All_Controller_Btn, "All_Controller_Btn");
    setEnabled(false);
}

void LerpCameraAnimation::SetFollowCam() {
    eng::hide(StartEngineButton, "StartEngineButton");
    startRoutine(FinalAnimation());
}

// The follow camera takes over only after closeIn has finished, and this camera is switched off
// first so that the two are not on together.
eng::Routine LerpCameraAnimation::FinalAnimation() {
    co_await flight::closeIn(node(), finalPosition, animSpeedd, Bus, minStopDistance);
    switchCamera(&node(), false, "LerpCameraAnimation");
    switchCamera(followCam.get(), true, "followCam");
    eng::show(Fade, "Fade");
}

REGISTER_COMPONENT(LerpCameraAnimation) {
    t.field("waypoints", &LerpCameraAnimation::waypoints);
    t.field("StartEngineButton", &LerpCameraAnimation::StartEngineButton);
    t.field("followCam", &LerpCameraAnimation::followCam);
    t.field("Fade", &LerpCameraAnimation::Fade);
    t.field("animSpeedd", &LerpCameraAnimation::animSpeedd);
    t.field("Bus", &LerpCameraAnimation::Bus);
    t.field("minStopDistance", &LerpCameraAnimation::minStopDistance);
    t.field("finalPosition", &LerpCameraAnimation::finalPosition);
    t.field("isParkingMode", &LerpCameraAnimation::isParkingMode);
    t.op("SetFollowCam", &LerpCameraAnimation::SetFollowCam);
}

}  // namespace game
