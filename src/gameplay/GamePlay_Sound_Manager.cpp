/*
 * Turns a message number and a delay into a coroutine that sleeps, hides the text panel and then
 * acts on the number. Two numbers start a source of their own; those in the constant table put a
 * clip on the shared voice source, fill in the sentence and show the panel again. As these
 * messages share one source and one panel, a later one replaces the clip and text of an earlier
 * one.
 */
#include "gameplay/GamePlay_Sound_Manager.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"

namespace game {

namespace {
// The clip is a pointer to member, so the table can be constant while the clip itself is read from
// the live object when the message plays.
struct Message {
    int nots;
    eng::AudioClip* GamePlay_Sound_Manager::*clip;
    const char* text;
};
// Messages with a voice and a sentence; 6 and 9 only start a sound.
constexpr Message kMessages[] = {
    {1, &GamePlay_Sound_Manager::StartMsg, "Hey Driver reach On the Pickup Location."},
    {2, &GamePlay_Sound_Manager::PickSoldier, "Wait for pick soldiers."},
    {3, &GamePlay_Sound_Manager::GotoDropLocation, "Goto the drop location."},
    {4, &GamePlay_Sound_Manager::DropsSoldiers, "Droping Soldiers."},
    {5, &GamePlay_Sound_Manager::GoodJobDriver, "Good job driver."},
    {7, &GamePlay_Sound_Manager::YouBusted, "You Busted Avoid Mines!"},
    {8, &GamePlay_Sound_Manager::LevelFailed, "Oh no Level Failed"},
};

void playSource(const eng::Ref<eng::AudioSource>& s, const char* what) {
    if (auto* src = eng::need(s, what)) src->play();
}
}  // namespace

void GamePlay_Sound_Manager::onCreate() {
    instance = this;
    startRoutine(PlaySoundCo(6, 5));  // background sound once the scene has settled
}

void GamePlay_Sound_Manager::PlaySound(int Nots, int wait) { startRoutine(PlaySoundCo(Nots, wait)); }

eng::Routine GamePlay_Sound_Manager::PlaySoundCo(int Nots, int wait) {
    // The panel is left alone until the delay is over, so a waiting message does not disturb the
    // one on show.
    co_await eng::WaitSeconds{static_cast<double>(wait)};
    // Every message clears the panel first, even those without a sentence.
    eng::hide(TypewriterObj, "GamePlay_Sound_Manager.TypewriterObj");
    if (Nots == 6) {
        playSource(BackgroundSounds, "GamePlay_Sound_Manager.BackgroundSounds");
        co_return;
    }
    if (Nots == 9) {
        playSource(FootStepsSounds, "GamePlay_Sound_Manager.FootStepsSounds");
        co_return;
    }
    // A number that matches no row falls out of the loop, leaving the panel hidden and no sound
    // started.
    for (const Message& m : kMessages) {
        if (m.nots != Nots) continue;
        // Voice and text are resolved separately, so a missing audio source still lets the
        // sentence appear. For Nots 3 the clip expression reads this->GotoDropLocation.
        if (auto* src = eng::need(Notisfications, "GamePlay_Sound_Manager.Notisfications")) {
            src->clip = this->*m.clip;
            src->play();
        }
        // The text goes in before the panel is shown, so the typewriter captures it.
        if (auto* text = eng::need(TypewriterText, "GamePlay_Sound_Manager.TypewriterText")) text->setText(m.text);
        eng::show(TypewriterObj, "GamePlay_Sound_Manager.TypewriterObj");
        co_return;
    }
}

REGISTER_COMPONENT(GamePlay_Sound_Manager) {
    t.field("StartMsg", &GamePlay_Sound_Manager::StartMsg);
    t.field("PickSoldier", &GamePlay_Sound_Manager::PickSoldier);
    t.field("GotoDropLocation", &GamePlay_Sound_Manager::GotoDropLocation);
    t.field("DropsSoldiers", &GamePlay_Sound_Manager::DropsSoldiers);
    t.field("GoodJobDriver", &GamePlay_Sound_Manager::GoodJobDriver);
    t.field("YouBusted", &GamePlay_Sound_Manager::YouBusted);
    t.field("LevelFailed", &GamePlay_Sound_Manager::LevelFailed);
    t.field("Notisfications", &GamePlay_Sound_Manager::Notisfications);
    t.field("BackgroundSounds", &GamePlay_Sound_Manager::BackgroundSounds);
    t.field("FootStepsSounds", &GamePlay_Sound_Manager::FootStepsSounds);
    t.field("TypewriterObj", &GamePlay_Sound_Manager::TypewriterObj);
    t.field("TypewriterText", &GamePlay_Sound_Manager::TypewriterText);
    t.op("PlaySound", &GamePlay_Sound_Manager::PlaySound);
}

}  // namespace game
