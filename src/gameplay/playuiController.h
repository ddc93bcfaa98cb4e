#pragma once
// The driving scene's in-game menus: the instruction panel that holds the
// scene almost still until closed, pause, the two pages of the level-complete
// panel, the music and sound switches, and the buttons that leave the scene
// (restart, home, next level, skip a level for coins). Its level counters are
// its own stored keys, "Level_1" (career) and "MyLevel" (parking).

#include <string>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace eng {
class Sprite;
class UiImage;
class AudioSource;
}  // namespace eng

namespace game {

class playuiController : public eng::Component {
public:
    eng::Ref<eng::Node> PauseCanvas;
    eng::Ref<eng::Node> CompleteLvlPart1;
    eng::Ref<eng::Node> CompleteLvlPart2;
    eng::Sprite* music_ON = nullptr;
    eng::Sprite* music_Off = nullptr;
    eng::Sprite* soundOn = nullptr;
    eng::Sprite* soundOff = nullptr;
    eng::Ref<eng::UiImage> btnSound;
    eng::Ref<eng::UiImage> btnMusic;
    bool MusicStatus = true;
    bool SoundStatus = true;
    eng::Ref<eng::AudioSource> BackgroundSound;
    eng::Ref<eng::Node> Instruction;

    void onFirstFrame() override;

    void OnPauseClick();
    void Resume();
    void CloseGameObject(eng::Ref<eng::Node> obj);
    void Restart();
    void HomeClick();
    void NextClick();
    void NextClickParking();
    void SkipLevel(eng::Ref<eng::Node> notHaveEnoughCoins);
    void MusicSetting();
    void SoundSetting();
    void LvlCompleteProceedNext();
    void OpenUrl(std::string str);
    void ControllerSetting(int Type);
};

}  // namespace game
