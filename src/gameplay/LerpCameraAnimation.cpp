// The same fly-through as the level intro, started once. In a won parking
// level it is the end-of-level camera: the moment the flight ends is the
// moment the level counts as completed (unlock, reward, panel).

#include "gameplay/LerpCameraAnimation.h"

#include "ads/AdsScript.h"
#include "gameplay/Global_Game_Objects.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/render.h"
#include "platform/vehicle.h"
#include "progress/UnlockRule.h"

namespace game {

namespace {
void switchCamera(eng::Node* n, bool on, const char* what) {
    eng::Camera* cam = n ? n->get<eng::Camera>() : nullptr;
    if (cam)
        cam->setEnabled(on);
    else
        eng::Log::error(std::string("Missing camera: ") + what);
}
}  // namespace

void LerpCameraAnimation::onFirstFrame() {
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
    std::size_t node = 0;
    while (node < waypoints.size()) {
        eng::Node& cam = this->node();
        if (eng::Node* target = waypoints[node].get()) {
            const float f = eng::clamp01(animSpeedd * engine().time().realDeltaTime);
            cam.setPosition(cam.position() + (target->position() - cam.position()) * f);
            if (eng::Node* bus = Bus.get()) cam.lookAt(bus->position());
            if (eng::Vec3::distance(cam.position(), target->position()) <= minStopDistance) ++node;
        } else {
            eng::Log::error("Missing reference: waypoints[" + std::to_string(node) + "]");
            ++node;
        }
        co_await eng::WaitFrame{};
    }
    endOfFlight();
    co_await eng::WaitFrame{};
}

void LerpCameraAnimation::endOfFlight() {
    eng::show(StartEngineButton, "StartEngineButton");
    Global_Game_Objects* g = levelController();
    if (isParkingMode) {
        if (g) eng::hide(g->SuccessWinParticles, "SuccessWinParticles");
        raiseUnlockCounter(1, "NightPUnlock");
        raiseUnlockCounter(2, "DayPUnlock");
        raiseUnlockCounter(4, "WaterLandUnlock");
        raiseUnlockCounter(5, "StreetUnlock");
        if (g) {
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

eng::Routine LerpCameraAnimation::FinalAnimation() {
    co_await eng::WaitFrame{};
    while (true) {
        eng::Node* goal = finalPosition.get();
        if (!goal) {
            eng::Log::error("Missing reference: finalPosition");
            break;
        }
        eng::Node& cam = node();
        if (eng::Vec3::distance(cam.position(), goal->position()) >= minStopDistance) {
            const float f = eng::clamp01(animSpeedd * engine().time().deltaTime);
            cam.setPosition(cam.position() + (goal->position() - cam.position()) * f);
            if (eng::Node* bus = Bus.get()) cam.lookAt(bus->position());
            co_await eng::WaitFrame{};
        } else {
            co_await eng::WaitFrame{};
            break;
        }
    }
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
