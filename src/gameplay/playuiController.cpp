/*
 * Runs the driving scene's menu buttons by showing and hiding panels, setting the engine's time
 * scale, moving stored level and coin counters, and requesting scenes. The first frame shows the
 * instruction panel and slows time; Resume, CloseGameObject, Restart, HomeClick and both NextClick
 * operations set the scale back to 1. Progress goes through the store, while the music and sound
 * switches keep their state in this component's fields.
 */
#include "gameplay/playuiController.h"

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui.h"
#include "progress/UnlockRule.h"

// Scene requests are queued by the engine and the last one of a frame wins, so
// the operations below that request more than one scene end where their last
// request points. Pausing sets the time scale near zero rather than to zero:
// game-time waits crawl instead of stopping.

namespace game {

namespace {
// At this scale one second of game time takes about 100,000 real seconds.
constexpr float kFrozen = 0.00001f;
constexpr int kCareerLimit = 20;   // "Level_1"
constexpr int kParkingLimit = 30;  // "MyLevel"
constexpr int kSkipPrice = 1000;

void reloadCurrentScene() { eng::engine().loadScene(eng::engine().scenePositionNow()); }

// One counter at its limit is enough. Callers use this only for an early request for scene 0,
// which a later request in the same call replaces.
bool atEitherLimit() {
    return eng::store().readInt("Level_1") >= kCareerLimit || eng::store().readInt("MyLevel") >= kParkingLimit;
}
}  // namespace

void playuiController::onFirstFrame() {
    eng::engine().app().setTargetFrameRate(60);
    eng::show(Instruction, "playuiController.Instruction");
    eng::engine().setTimeScale(kFrozen);
    eng::hide(PauseCanvas, "playuiController.PauseCanvas");
}

void playuiController::OnPauseClick() {
    eng::show(PauseCanvas, "playuiController.PauseCanvas");
    eng::engine().setTimeScale(kFrozen);
}

void playuiController::Resume() {
    eng::hide(PauseCanvas, "playuiController.PauseCanvas");
    eng::engine().setTimeScale(1);
}

void playuiController::CloseGameObject(eng::Ref<eng::Node> obj) {
    eng::engine().setTimeScale(1);
    eng::hide(obj, "playuiController.CloseGameObject argument");
}

void playuiController::Restart() {
    reloadCurrentScene();
    // The time scale is set on the engine, not on the scene, so a restart from the pause menu has
    // to undo the freeze itself.
    eng::engine().setTimeScale(1);
}

void playuiController::HomeClick() {
    eng::engine().loadScene(0);
    eng::engine().setTimeScale(1);
}

void playuiController::NextClick() {
    eng::engine().setTimeScale(1);
    // With Level_1 at 5 and MyLevel at 30 this asks for scene 0, but the reload below is the last
    // request, so the career still advances to 6.
    if (atEitherLimit()) eng::engine().loadScene(0);
    // From 19 the counter becomes 20 and the scene reloads; the next press finds 20, leaves the
    // counter alone and ends at scene 1.
    if (eng::store().readInt("Level_1") >= kCareerLimit) {
        eng::engine().loadScene(1);
        return;
    }
    eng::store().writeInt("Level_1", eng::store().readInt("Level_1") + 1);
    reloadCurrentScene();
}

void playuiController::NextClickParking() {
    eng::engine().setTimeScale(1);
    if (atEitherLimit()) eng::engine().loadScene(0);
    // Only the parking counter stops the advance here; a finished career does not.
    if (eng::store().readInt("MyLevel") >= kParkingLimit) {
        eng::engine().loadScene(1);
        return;
    }
    eng::store().writeInt("MyLevel", eng::store().readInt("MyLevel") + 1);
    reloadCurrentScene();
}

void playuiController::SkipLevel(eng::Ref<eng::Node> notHaveEnoughCoins) {
    auto& s = eng::store();
    // Exactly 1000 coins is enough and leaves 0; with 999 the panel is shown and neither coins nor
    // counters change.
    if (s.readInt("TotalCoins") < kSkipPrice) {
        eng::show(notHaveEnoughCoins, "playuiController.SkipLevel argument");
        return;
    }
    s.writeInt("TotalCoins", s.readInt("TotalCoins") - kSkipPrice);
    // One payment advances both counters without checking their limits first, so a counter at its
    // limit can pass it; the limit tests use >= and still hold then.
    addStoredInt("MyLevel", 1);
    addStoredInt("Level_1", 1);
    if (atEitherLimit()) eng::engine().loadScene(0);
    reloadCurrentScene();
    eng::engine().loadScene(1);  // the last request: a skip always ends here
}

void playuiController::MusicSetting() {
    auto* image = eng::need(btnMusic, "playuiController.btnMusic");
    auto* music = eng::need(BackgroundSound, "playuiController.BackgroundSound");
    // The flag holds the state before the press. It flips even when the image or the source is
    // missing, so whatever is present still switches.
    if (MusicStatus) {
        if (image) image->sprite = music_Off;
        if (music) music->setEnabled(false);
        MusicStatus = false;
    } else {
        if (image) image->sprite = music_ON;
        if (music) music->setEnabled(true);
        MusicStatus = true;
    }
}

void playuiController::SoundSetting() {
    auto* image = eng::need(btnSound, "playuiController.btnSound");
    if (SoundStatus) {
        if (image) image->sprite = soundOff;
        // This acts on the engine's listener rather than on one source, so MusicStatus and the
        // music source's enabled state stay as they were.
        eng::engine().listener().volume = 0;
        SoundStatus = false;
    } else {
        if (image) image->sprite = soundOn;
        eng::engine().listener().volume = 1;
        SoundStatus = true;
    }
}

void playuiController::LvlCompleteProceedNext() {
    eng::hide(CompleteLvlPart1, "playuiController.CompleteLvlPart1");
    eng::show(CompleteLvlPart2, "playuiController.CompleteLvlPart2");
}

void playuiController::OpenUrl(std::string str) { eng::engine().app().openLink(str); }

void playuiController::ControllerSetting(int /*Type*/) {}

REGISTER_COMPONENT(playuiController) {
    t.field("PauseCanvas", &playuiController::PauseCanvas);
    t.field("CompleteLvlPart1", &playuiController::CompleteLvlPart1);
    t.field("CompleteLvlPart2", &playuiController::CompleteLvlPart2);
    t.field("music_ON", &playuiController::music_ON);
    t.field("music_Off", &playuiController::music_Off);
    t.field("soundOn", &playuiController::soundOn);
    t.field("soundOff", &playuiController::soundOff);
    t.field("btnSound", &playuiController::btnSound);
    t.field("btnMusic", &playuiController::btnMusic);
    t.field("MusicStatus", &playuiController::MusicStatus);
    t.field("SoundStatus", &playuiController::SoundStatus);
    t.field("BackgroundSound", &playuiController::BackgroundSound);
    t.field("Instruction", &playuiController::Instruction);
    t.op("OnPauseClick", &playuiController::OnPauseClick);
    t.op("Resume", &playuiController::Resume);
    t.op("CloseGameObject", &playuiController::CloseGameObject);
    t.op("Restart", &playuiController::Restart);
    t.op("HomeClick", &playuiController::HomeClick);
    t.op("NextClick", &playuiController::NextClick);
    t.op("NextClickParking", &playuiController::NextClickParking);
    t.op("SkipLevel", &playuiController::SkipLevel);
    t.op("MusicSetting", &playuiController::MusicSetting);
    t.op("SoundSetting", &playuiController::SoundSetting);
    t.op("LvlCompleteProceedNext", &playuiController::LvlCompleteProceedNext);
    t.op("OpenUrl", &playuiController::OpenUrl);
    t.op("ControllerSetting", &playuiController::ControllerSetting);
}

}  // namespace game
