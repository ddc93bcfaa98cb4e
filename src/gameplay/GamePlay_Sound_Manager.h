#pragma once
// The narrator of a driving scene: numbered mission messages, each played as
// a voice clip and typed into the message panel after a delay, plus the
// scene's background sound and the soldiers' footsteps.

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/render.h"
#include "engine/routine.h"
#include "engine/ui.h"

namespace game {

class GamePlay_Sound_Manager : public eng::Component {
public:
    eng::AudioClip* StartMsg = nullptr;          // message 1
    eng::AudioClip* PickSoldier = nullptr;       // message 2
    eng::AudioClip* GotoDropLocation = nullptr;  // message 3
    eng::AudioClip* DropsSoldiers = nullptr;     // message 4
    eng::AudioClip* GoodJobDriver = nullptr;     // message 5
    eng::AudioClip* YouBusted = nullptr;         // message 7
    eng::AudioClip* LevelFailed = nullptr;       // message 8
    eng::Ref<eng::AudioSource> Notisfications;
    eng::Ref<eng::AudioSource> BackgroundSounds;
    eng::Ref<eng::AudioSource> FootStepsSounds;
    static inline eng::Ref<GamePlay_Sound_Manager> instance;
    eng::Ref<eng::Node> TypewriterObj;      // the message panel
    eng::Ref<eng::UiText> TypewriterText;   // carries the typewriter; a child of the panel

    // Plays message `Nots` after `wait` seconds of game time. Calls never
    // cancel each other; each waits on its own.
    void PlaySound(int Nots, int wait);

    void onCreate() override;

private:
    eng::Routine PlaySoundCo(int Nots, int wait);
};

}  // namespace game
