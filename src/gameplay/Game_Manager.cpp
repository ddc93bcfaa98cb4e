/*
 * Sets up the driving scene from two stored numbers, Vehicle and Level, and later pays out, pauses
 * or leaves it. The first frame hides the buses, then shows and places the chosen one in a level
 * slot folded from Level. The reward and the video skip read Level from the store again instead of
 * using the folded slot. Ways out of the scene go through the scene loader, so what the next scene
 * needs is written to the store or to a static flag beforehand.
 */
#include "gameplay/Game_Manager.h"

#include <cstdint>

#include "ads/AdsScript.h"
#include "frontend/MainMenuController.h"
#include "progress/UnlockRule.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "packages/sceneloader.h"
#include "engine/ui.h"

namespace game {

namespace {
// The entry at `i`, or nullptr with an error line when the scene has none there.
eng::Node* entry(const std::vector<eng::Ref<eng::Node>>& list, int i, const char* what) {
    // The sign is tested before the cast to size_t, where -1 would become a huge index.
    if (i < 0 || i >= static_cast<int>(list.size())) {
        eng::Log::error(std::string("Game_Manager: no ") + what + " entry " + std::to_string(i));
        return nullptr;
    }
    eng::Node* n = list[static_cast<std::size_t>(i)].get();
    if (!n) eng::Log::error(std::string("Game_Manager: ") + what + " entry " + std::to_string(i) + " is empty");
    return n;
}

void setText(const eng::Ref<eng::UiText>& t, std::int64_t v, const char* what) {
    if (auto* x = eng::need(t, what)) x->setText(std::to_string(v));
}
}  // namespace

void Game_Manager::onFirstFrame() {
    instance = this;
    // All models are hidden before the chosen one is shown, so whichever were visible in the
    // scene, one bus at most remains.
    for (auto& b : Buses) eng::hide(b, "Game_Manager.Buses entry");
    auto& st = eng::store();
    BusNo = st.readInt("Vehicle");
    eng::show(Environment, "Game_Manager.Environment");
    eng::hide(AllControls, "Game_Manager.AllControls");
    eng::show(StartEngineBtn, "Game_Manager.StartEngineBtn");

    int level = st.readInt("Level");
    // Folds the career level onto the slots: level 3 stays 3, level 7 becomes 2. A result the
    // lists do not cover is reported by entry() and that step is skipped.
    lvl = level < 5 ? level : level - 5;
    eng::Node* bus = entry(Buses, BusNo, "Buses");
    eng::Node* start = entry(StartPositions, lvl, "StartPositions");
    // The bus and its start pose are looked up independently, so without a start entry the bus
    // still appears, at the pose it already has.
    if (bus) {
        bus->show();
        if (start) bus->setPose(start->position(), start->rotation());
    }
    if (eng::Node* l = entry(Levels, lvl, "Levels")) l->show();

    if (auto* a = ads()) {
        a->RemoveBanner2();
        a->ShowBanner("TopCenter");
    }
}

void Game_Manager::calculateScoreOnMissionComlplete() {
    // The unfolded level sets the pay. Level 7 gives 500 * 7 + 500 = 4000 plus a bonus of 50 * 7 +
    // 50 = 400, so 4400, although it plays in slot 2. Each call adds the total to the stored coins
    // again.
    const std::int64_t L = eng::store().readInt("Level");
    const std::int64_t levelReward = 500 * L + 500;
    const std::int64_t bonus = 50 * L + 50;
    const std::int64_t total = levelReward + bonus;
    setText(LevelRewardText, levelReward, "Game_Manager.LevelRewardText");
    setText(BonusRewardText, bonus, "Game_Manager.BonusRewardText");
    setText(TotalRewardText, total, "Game_Manager.TotalRewardText");
    std::int32_t balance = addStoredInt("TotalCoins", total);
    eng::Log::info("LevelReward :" + std::to_string(levelReward));
    eng::Log::info("BonusReward :" + std::to_string(bonus));
    eng::Log::info("totalReward :" + std::to_string(total));
    eng::Log::info("TotalCoins :" + std::to_string(balance));
}

void Game_Manager::leaveBanners() {
    if (auto* a = ads()) {
        a->RemoveBanner();
        a->ShowBanner("TopRightBig");
        a->ShowBanner2("TopLeftBig");
    }
}

// Pausing mutes everything; only Resume gives the sound back.
void Game_Manager::Pause() {
    eng::engine().listener().volume = 0;
    // Game time all but stops: a wait of one game second would take ten million real seconds.
    eng::engine().setTimeScale(0.0000001f);
    eng::hide(AllControls, "Game_Manager.AllControls");
    eng::show(PausePenal, "Game_Manager.PausePenal");
    if (auto* a = ads()) {
        a->ShowBanner2("TopRight");
        a->ShowBanner("BottomRight");
    }
}

void Game_Manager::Resume() {
    eng::engine().listener().volume = 1;
    eng::engine().setTimeScale(1);
    eng::show(AllControls, "Game_Manager.AllControls");
    eng::hide(PausePenal, "Game_Manager.PausePenal");
    if (auto* a = ads()) {
        a->RemoveBanner2();
        a->ShowBanner("TopCenter");
    }
}

void Game_Manager::MainMenu() {
    // The time scale belongs to the engine, not to this scene, so leaving from the pause panel has
    // to put it back to 1.
    eng::engine().setTimeScale(1);
    leaveBanners();
    eng::sceneLoader().load("MainMenu");
}

void Game_Manager::Restart() {
    eng::engine().setTimeScale(1);
    leaveBanners();
    eng::sceneLoader().load("Game_Play 2");
}

void Game_Manager::Next() {
    eng::engine().setTimeScale(1);
    // The flag is static and so outlives this scene. The stored Level is not changed here.
    MainMenuController::IsNextLevel = true;
    leaveBanners();
    eng::sceneLoader().load("MainMenu");
}

void Game_Manager::AdVidShow() {
    // The video may report back after this component is gone, so the callback holds a Ref and
    // drops the result when it no longer resolves.
    eng::Ref<Game_Manager> self(this);
    eng::videoAds().show(zoneId, [self](eng::ShowResult r) {
        if (Game_Manager* gm = self.get()) gm->HandleShowResult(r);
    });
}

void Game_Manager::HandleShowResult(eng::ShowResult result) {
    switch (result) {
        case eng::ShowResult::Failed:
            eng::show(VideoNotAvailablePenal, "Game_Manager.VideoNotAvailablePenal");
            eng::Log::error("Video failed! No Internet Connection");
            break;
        case eng::ShowResult::Skipped:
            eng::Log::warning("Video was skipped.");
            break;
        case eng::ShowResult::Finished: {
            auto& st = eng::store();
            // Level 8 can still be skipped and becomes 9; from 9 the store is left unchanged.
            const std::int32_t level = st.readInt("Level");
            if (level > 8) {  // the last career level: back to the menu
                eng::engine().setTimeScale(1);
                eng::sceneLoader().load("MainMenu");
                break;
            }
            // Written before the scene is requested, because the first frame there reads Level to
            // choose the slot. Skipping level 4 stores 5, which folds back to slot 0.
            st.writeInt("Level", level + 1);
            // The skipped level counts as passed in the career list, whatever the mode.
            addStoredInt("CareerUnlock", 1);
            eng::sceneLoader().load("Game_Play 2");
            break;
        }
    }
}

REGISTER_COMPONENT(Game_Manager) {
    t.field("zoneId", &Game_Manager::zoneId);
    t.field("Environment", &Game_Manager::Environment);
    t.field("AllControls", &Game_Manager::AllControls);
    t.field("StartEngineBtn", &Game_Manager::StartEngineBtn);
    t.field("PausePenal", &Game_Manager::PausePenal);
    t.field("VideoNotAvailablePenal", &Game_Manager::VideoNotAvailablePenal);
    t.field("Levels", &Game_Manager::Levels);
    t.field("Buses", &Game_Manager::Buses);
    t.field("StartPositions", &Game_Manager::StartPositions);
    t.field("lvl", &Game_Manager::lvl);
    t.field("BusNo", &Game_Manager::BusNo);
    t.field("LevelRewardText", &Game_Manager::LevelRewardText);
    t.field("BonusRewardText", &Game_Manager::BonusRewardText);
    t.field("TotalRewardText", &Game_Manager::TotalRewardText);
    t.op("calculateScoreOnMissionComlplete", &Game_Manager::calculateScoreOnMissionComlplete);
    t.op("Pause", &Game_Manager::Pause);
    t.op("Resume", &Game_Manager::Resume);
    t.op("MainMenu", &Game_Manager::MainMenu);
    t.op("Restart", &Game_Manager::Restart);
    t.op("Next", &Game_Manager::Next);
    t.op("AdVidShow", &Game_Manager::AdVidShow);
    t.op("HandleShowResult", &Game_Manager::HandleShowResult);
}

}  // namespace game
