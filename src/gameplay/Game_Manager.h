#pragma once
// Controller of the multi-bus career scene: shows the bus chosen in the
// garage at the level's start pose, shows the level, pays the reward when
// the soldier drop completes the level, and serves the pause panel, the
// completion panel's buttons and the watch-a-video-to-skip offer. Career
// levels 0-4 and 5-9 share the scene's five level slots.

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "packages/videoads.h"

namespace eng {
class UiText;
}

namespace game {

class Game_Manager : public eng::Component {
public:
    static inline eng::Ref<Game_Manager> instance;  // set before the first frame

    std::string zoneId = "rewardedVideo";
    eng::Ref<eng::Node> Environment;
    eng::Ref<eng::Node> AllControls;
    eng::Ref<eng::Node> StartEngineBtn;
    eng::Ref<eng::Node> PausePenal;
    eng::Ref<eng::Node> VideoNotAvailablePenal;
    std::vector<eng::Ref<eng::Node>> Levels;          // level slots 0 to 4
    std::vector<eng::Ref<eng::Node>> Buses;           // one model per garage bus
    std::vector<eng::Ref<eng::Node>> StartPositions;  // start pose per level slot
    int lvl = 0;
    int BusNo = 3;
    eng::Ref<eng::UiText> LevelRewardText;
    eng::Ref<eng::UiText> BonusRewardText;
    eng::Ref<eng::UiText> TotalRewardText;

    void onFirstFrame() override;

    // Pays and shows the level reward; once per completed level.
    void calculateScoreOnMissionComlplete();

    void Pause();
    void Resume();
    void MainMenu();
    void Restart();
    void Next();
    void AdVidShow();
    void HandleShowResult(eng::ShowResult result);

private:
    void leaveBanners();
};

}  // namespace game
