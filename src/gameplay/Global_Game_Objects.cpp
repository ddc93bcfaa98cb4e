// Level numbers index the per-level lists straight from the store; a stored
// level the scene has no entry for is reported and skipped, never read past.
// Scene requests all go through the scene loader, and each operation runs on
// to its end after the request: the switch happens at the next frame.

#include "gameplay/Global_Game_Objects.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "ads/AdsScript.h"
#include "frontend/MainMenuController.h"
#include "gameplay/Level_Start_CutScene.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "packages/sceneloader.h"
#include "engine/ui.h"
#include "packages/vehicle.h"
#include "progress/UnlockRule.h"

namespace game {

namespace {

// Whole values below 1e9 in size print without a decimal point, so 3.0 gives "3"; the rest go
// through %g with six significant digits, so 2.5 gives "2.5". The finite and size tests come first
// because casting a NaN or an out-of-range float to an integer is undefined.
std::string numberText(float v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e9f)
        return std::to_string(static_cast<long long>(v));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

void setText(const eng::Ref<eng::UiText>& t, const std::string& s, const char* what) {
    if (auto* p = eng::need(t, what)) p->setText(s);
}

// The entry of a per-level list, or nullptr with an error for a level it lacks.
eng::Node* entryFor(const std::vector<eng::Ref<eng::Node>>& list, long long level, const char* listName) {
    // Both sides are compared as signed long long, so a negative level is caught here and not
    // turned into a large unsigned index.
    if (level < 0 || level >= static_cast<long long>(list.size())) {
        eng::Log::error(std::string("Level ") + std::to_string(level) + " has no entry in " + listName);
        return nullptr;
    }
    eng::Node* n = list[static_cast<std::size_t>(level)].get();
    if (!n) eng::Log::error(std::string("Missing reference: ") + listName + "[" + std::to_string(level) + "]");
    return n;
}

int readLevel() { return eng::store().readInt("Level"); }

// Callers test for the last level before they call this, so their limit applies to the level just
// played and not to the one to come.
void writeNextLevel() {
    addStoredInt("Level", 1);
}

void load(const std::string& scene) { eng::sceneLoader().load(scene); }

}  // namespace

// Access for code outside the class. The instance is set in onCreate, so an earlier call gets
// nullptr and an error line, and callers have to handle that.
Global_Game_Objects* levelController() {
    Global_Game_Objects* g = Global_Game_Objects::instance.get();
    if (!g) eng::Log::error("Global_Game_Objects instance missing");
    return g;
}

void Global_Game_Objects::showHitPoints() { setText(CrashChanceText, numberText(HitPoints), "CrashChanceText"); }

// Does the work that needs neither the level number nor the vehicle node: banners, hit point text,
// environment and bus paint. Finding the vehicle and placing it is left to onFirstFrame.
void Global_Game_Objects::onCreate() {
    if (auto* a = ads()) {
        a->RemoveBanner2();
        a->ShowBanner("TopCenter");
    }
    // In parking scenes the player starts the engine with the button.
    if (auto* vs = vehicleSettings.get(); vs && IsparkingMode) vs->startEngineOnCreate = false;
    showHitPoints();
    eng::show(AllEnvironemnt, "AllEnvironemnt");
    instance = this;
    eng::hide(All_Controller_Btn, "All_Controller_Btn");

    const int vehicle = eng::store().readInt("Vehicle");
    // Vehicle 0 takes Bus1, 1 takes Bus2 and 2 takes Bus3. Any other number leaves the material as
    // the scene set it.
    if (vehicle >= 0 && vehicle <= 2) {
        eng::Texture* paint = vehicle == 0 ? Bus1 : vehicle == 1 ? Bus2 : Bus3;
        if (!SchoolBusMat) {
            eng::Log::error("Missing reference: SchoolBusMat");
        } else if (!paint) {
            // An unset paint would strip the bus bare; keep the scene's texture.
            eng::Log::error(std::string("Missing reference: Bus") + std::to_string(vehicle + 1));
        } else {
            // The same texture goes into both slots; changing only one would leave the former
            // paint showing through the other.
            SchoolBusMat->mainTexture = paint;
            SchoolBusMat->setTexture("_EmissionMap", paint);
        }
    }
}

void Global_Game_Objects::onFirstFrame() {
    // The search result replaces whatever PlayerBus held. If no controller is found the field
    // keeps its scene value, and the code below still works with that.
    if (auto* vc = engine().findComponent<eng::VehicleController>())
        PlayerBus = &vc->node();
    else
        eng::Log::error("Global_Game_Objects: no vehicle controller in the scene");

    // Check is a snapshot of the stored level. Cutscene() uses it two seconds later, so a change
    // of the store in between cannot pair this level with another level's cutscene.
    Check = readLevel();
    if (Check >= 0) {
        if (eng::Node* level = entryFor(Levels, Check, "Levels")) level->show();
        // Showing the level and placing the bus do not depend on each other: a level without a
        // start entry is still shown, and the bus then stays where it is.
        if (eng::Node* start = entryFor(StartPosition, Check, "StartPosition")) {
            if (eng::Node* bus = PlayerBus.get()) bus->setPose(start->position(), start->rotation());
        }
    }
    // The method is named by a string, so renaming it means changing this call and the op entry of
    // the same name below.
    callLater("Cutscene", 2);
}

void Global_Game_Objects::Cutscene() {
    if (eng::Node* cut = entryFor(CutscenesObjects, Check, "CutscenesObjects")) cut->show();
}

// Counts down to zero before failing. With 3 hit points, three hits lower the display to 2, 1 and
// 0, and the fourth starts the failure sequence.
void Global_Game_Objects::BusHitObject() {
    if (HitPoints >= 1) {
        HitPoints -= 1;
        showHitPoints();
    } else {
        startRoutine(MissionFailed());
    }
}

// Ends the run in two steps: the bus is frozen and the failure text shown at once, then after one
// second the text gives way to the failure panel.
eng::Routine Global_Game_Objects::MissionFailed() {
    if (auto* hud = HUD.get()) hud->hide();
    // Stays null both when there is no bus and when the bus has no rigid body, so the one error
    // line below covers either case.
    eng::RigidBody* body = nullptr;
    if (auto* bus = PlayerBus.get()) body = bus->get<eng::RigidBody>();
    if (body)
        body->setKinematic(true);
    else
        eng::Log::error("Missing reference: PlayerBus rigid body");
    eng::show(MissionFailedText, "MissionFailedText");
    co_await eng::WaitSeconds{1};
    eng::hide(MissionFailedText, "MissionFailedText");
    eng::show(Fail_Penal, "Fail_Penal");
}

// Reads the level from the store, so it has to run before a Next operation raises it, or the
// following level would be paid. Level 2 gives 500 * 2 + 500 = 1500 plus 50 * 2 + 50 = 150, so
// 1650 coins. Every call pays again.
void Global_Game_Objects::calculateScoreOnMissionComlplete() {
    const long long level = readLevel();
    const long long levelReward = 500 * level + 500;
    const long long bonus = 50 * level + 50;
    const long long total = levelReward + bonus;
    setText(LevelRewardText, std::to_string(levelReward), "LevelRewardText");
    setText(BonusRewardText, std::to_string(bonus), "BonusRewardText");
    setText(TotalRewardText, std::to_string(total), "TotalRewardText");
    addStoredInt("TotalCoins", total);
}

// The banner change shared by the operations that leave the level. It does nothing when ads()
// returns null.
void Global_Game_Objects::leaveBanners() {
    if (auto* a = ads()) {
        a->RemoveBanner();
        a->ShowBanner("TopRightBig");
        a->ShowBanner2("TopLeftBig");
    }
}

void Global_Game_Objects::Pause() {
    // Time is slowed, not stopped: a wait of one game second would last 100,000 real seconds, so
    // timed routines are practically frozen until the scale is set back.
    engine().setTimeScale(0.00001f);
    if (auto* a = ads()) {
        a->ShowBanner2("TopRight");
        a->ShowBanner("BottomRight");
    }
    if (auto* hud = HUD.get()) hud->hide();
    eng::show(Pause_Penal, "Pause_Penal");
}

// Undoes Pause piece by piece: top banner, HUD, normal time, panel hidden. Anything added to Pause
// needs its counterpart here.
void Global_Game_Objects::Resume() {
    if (auto* a = ads()) {
        a->RemoveBanner2();
        a->ShowBanner("TopCenter");
    }
    if (auto* hud = HUD.get()) hud->show();
    engine().setTimeScale(1);
    eng::hide(Pause_Penal, "Pause_Penal");
}

void Global_Game_Objects::Home() {
    engine().setTimeScale(1);
    leaveBanners();
    load("MainMenu");
}

void Global_Game_Objects::NextTest() {
    // The static flag carries the request over into the menu scene; the stored Level stays as it
    // is.
    MainMenuController::IsNextLevel = true;
    leaveBanners();
    load("MainMenu");
}

void Global_Game_Objects::RestartCareer() {
    engine().setTimeScale(1);
    leaveBanners();
    // The stored Mode, not the running scene, decides what is loaded.
    const int mode = eng::store().readInt("Mode");
    if (mode == 1) {
        load("Night Parking Lot");
        addStoredInt("NightPUnlock", 1);
    } else if (mode == 2) {
        addStoredInt("DayPUnlock", 1);
        load("Day Parking Lot");
    }
}

void Global_Game_Objects::RestartParking() {
    engine().setTimeScale(1);
    leaveBanners();
    // Level is not written, so the reloaded scene starts the same level again. A mode without a
    // case requests no load.
    switch (eng::store().readInt("Mode")) {
        case 1: load("Night Parking Lot"); break;
        case 2:
            load("Day Parking Lot");
            addStoredInt("DayPUnlock", 1);
            break;
        case 4: load("BeachParking"); break;
        case 5: load("Street Parking"); break;
        default: break;
    }
}

void Global_Game_Objects::NextLevelParking() {
    leaveBanners();
    MainMenuController::IsNextLevel = true;
    engine().setTimeScale(1);
    auto& s = eng::store();
    // Level 9 is the last: the counter goes back to 0 and play moves on to the other mode's scene.
    // Level 8 still passes and becomes 9.
    if (s.readInt("Level") > 8) {
        s.writeInt("Level", 0);
        load("CareerMode");
        return;
    }
    writeNextLevel();
    // Read again after the increment. Going from 5 to 6 writes 6 when the stored unlock is 6 or
    // lower; with 8 stored nothing is written, so replaying an early level never lowers the
    // progress.
    const int level = s.readInt("Level");
    if (level >= s.readInt("unlock_levels_P")) {
        s.writeInt("unlock_levels_P", level);
        eng::Log::info("Unlock Levels Set : " + std::to_string(level));
    }
    load("ParkingMode");
}

// The career twin of NextLevelParking. It keeps its progress under its own key, unlock_levels, and
// after the last level it wraps over to the parking scene.
void Global_Game_Objects::NextLevelCareer() {
    engine().setTimeScale(1);
    leaveBanners();
    auto& s = eng::store();
    if (s.readInt("Level") > 8) {
        s.writeInt("Level", 0);
        load("ParkingMode");
        return;
    }
    writeNextLevel();
    MainMenuController::IsNextLevel = true;
    load("CareerMode");
    const int level = s.readInt("Level");
    if (level >= s.readInt("unlock_levels")) {
        s.writeInt("unlock_levels", level);
        eng::Log::info("Unlock Levels Set : " + std::to_string(level));
    }
}

void Global_Game_Objects::nextLevelOrMenu(const char* scene) {
    // Street parking and water land end at level 8: from there, back to the menu.
    engine().setTimeScale(1);
    leaveBanners();
    // A stored 7 still advances to 8 and loads the scene; a stored 8 is left unchanged and leads
    // to the menu.
    if (readLevel() > 7) {
        load("MainMenu");
        return;
    }
    writeNextLevel();
    load(scene);
}

void Global_Game_Objects::NextStreetParking() { nextLevelOrMenu("Street Parking"); }

void Global_Game_Objects::NextWaterland() { nextLevelOrMenu("BeachParking"); }

void Global_Game_Objects::SkipCutScene() {
    // The cutscene object is found through its static instance, and a scene without one gets an
    // error line and no other effect.
    if (auto* intro = Level_Start_CutScene::instance.get())
        intro->SkipCutScene();
    else
        eng::Log::error("Level_Start_CutScene instance missing");
}

void Global_Game_Objects::AdVidShow() {
    // The result can arrive after a scene change, so the callback keeps a Ref, not a bare pointer,
    // and ignores the result once the controller is gone.
    eng::Ref<Global_Game_Objects> self(this);
    eng::videoAds().show(zoneId, [self](eng::ShowResult r) {
        if (auto* g = self.get()) g->HandleShowResult(r);
    });
}

void Global_Game_Objects::HandleShowResult(eng::ShowResult result) {
    switch (result) {
        case eng::ShowResult::Failed:
            eng::show(VideoNotAvailablePenal, "VideoNotAvailablePenal");
            eng::Log::error("Video failed! No Internet Connection");
            break;
        case eng::ShowResult::Skipped: eng::Log::warning("Video was skipped."); break;
        // A finished video skips the level. At level 9 there is none left to skip to, so time is
        // restored and the menu loaded with Level unchanged.
        case eng::ShowResult::Finished: {
            if (readLevel() > 8) {
                engine().setTimeScale(1);
                load("MainMenu");
                break;
            }
            // Raised before the load is requested, so the scene that comes up reads the new level
            // on its first frame.
            writeNextLevel();
            const int mode = eng::store().readInt("Mode");
            if (mode == 1) {
                load("Night Parking Lot");
                addStoredInt("NightPUnlock", 1);
            } else if (mode == 2) {
                addStoredInt("DayPUnlock", 1);
                load("Day Parking Lot");
            }
            break;
        }
    }
}

// Shrinks the object to nothing instead of deactivating it, so it stops being visible while its
// node stays active.
void Global_Game_Objects::HideGameObject(eng::Ref<eng::Node> obj) {
    if (auto* n = eng::need(obj, "HideGameObject object")) n->setLocalScale({0, 0, 0});
}

// Sets a scale of exactly 1 on each axis and does not recall the earlier one, so this pair suits
// objects whose normal scale is 1.
void Global_Game_Objects::ShowHiddenGameObject(eng::Ref<eng::Node> obj) {
    if (auto* n = eng::need(obj, "ShowHiddenGameObject object")) n->setLocalScale({1, 1, 1});
}

// The strings are the names the engine knows these members by. They are independent of the C++
// identifiers, so renaming a member does not carry over to them or to data that refers to them.
REGISTER_COMPONENT(Global_Game_Objects) {
    t.field("zoneId", &Global_Game_Objects::zoneId);
    t.field("PlayerBus", &Global_Game_Objects::PlayerBus);
    t.field("AllEnvironemnt", &Global_Game_Objects::AllEnvironemnt);
    t.field("CutscenesObjects", &Global_Game_Objects::CutscenesObjects);
    t.field("Levels", &Global_Game_Objects::Levels);
    t.field("StartPosition", &Global_Game_Objects::StartPosition);
    t.field("Check", &Global_Game_Objects::Check);
    t.field("HUD", &Global_Game_Objects::HUD);
    t.field("CameraFade", &Global_Game_Objects::CameraFade);
    t.field("All_Controller_Btn", &Global_Game_Objects::All_Controller_Btn);
    t.field("Start_Engine_Btn", &Global_Game_Objects::Start_Engine_Btn);
    t.field("CompletePenal", &Global_Game_Objects::CompletePenal);
    t.field("Pause_Penal", &Global_Game_Objects::Pause_Penal);
    t.field("Fail_Penal", &Global_Game_Objects::Fail_Penal);
    t.field("MissionFailedText", &Global_Game_Objects::MissionFailedText);
    t.field("FollowCam", &Global_Game_Objects::FollowCam);
    t.field("AI_Move", &Global_Game_Objects::AI_Move);
    t.field("IsparkingMode", &Global_Game_Objects::IsparkingMode);
    t.field("instructionsPenal", &Global_Game_Objects::instructionsPenal);
    t.field("SuccessWinParticles", &Global_Game_Objects::SuccessWinParticles);
    t.field("VideoNotAvailablePenal", &Global_Game_Objects::VideoNotAvailablePenal);
    t.field("SkipCutSceneBtn", &Global_Game_Objects::SkipCutSceneBtn);
    t.field("LevelRewardText", &Global_Game_Objects::LevelRewardText);
    t.field("BonusRewardText", &Global_Game_Objects::BonusRewardText);
    t.field("TotalRewardText", &Global_Game_Objects::TotalRewardText);
    t.field("CrashChanceText", &Global_Game_Objects::CrashChanceText);
    t.field("SchoolBusMat", &Global_Game_Objects::SchoolBusMat);
    t.field("Bus1", &Global_Game_Objects::Bus1);
    t.field("Bus2", &Global_Game_Objects::Bus2);
    t.field("Bus3", &Global_Game_Objects::Bus3);
    t.field("HitPoints", &Global_Game_Objects::HitPoints);
    t.field("vehicleSettings", &Global_Game_Objects::vehicleSettings);
    t.op("BusHitObject", &Global_Game_Objects::BusHitObject);
    t.op("calculateScoreOnMissionComlplete", &Global_Game_Objects::calculateScoreOnMissionComlplete);
    t.op("Pause", &Global_Game_Objects::Pause);
    t.op("Resume", &Global_Game_Objects::Resume);
    t.op("Home", &Global_Game_Objects::Home);
    t.op("RestartCareer", &Global_Game_Objects::RestartCareer);
    t.op("RestartParking", &Global_Game_Objects::RestartParking);
    t.op("NextTest", &Global_Game_Objects::NextTest);
    t.op("NextLevelParking", &Global_Game_Objects::NextLevelParking);
    t.op("NextLevelCareer", &Global_Game_Objects::NextLevelCareer);
    t.op("NextStreetParking", &Global_Game_Objects::NextStreetParking);
    t.op("NextWaterland", &Global_Game_Objects::NextWaterland);
    t.op("SkipCutScene", &Global_Game_Objects::SkipCutScene);
    t.op("AdVidShow", &Global_Game_Objects::AdVidShow);
    t.op("HideGameObject", &Global_Game_Objects::HideGameObject);
    t.op("ShowHiddenGameObject", &Global_Game_Objects::ShowHiddenGameObject);
    t.op("Cutscene", &Global_Game_Objects::Cutscene);
    t.op("HandleShowResult", &Global_Game_Objects::HandleShowResult);
}

}  // namespace game
