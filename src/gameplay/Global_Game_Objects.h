#pragma once
// Controller of a parking or older career driving scene: prepares the chosen
// level (its objects, the bus's start pose and paint, the intro), counts the
// bus's crashes and fails the mission when they run out, pays the level
// reward and serves the pause, completion and failure panels' buttons.

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "packages/videoads.h"

namespace eng {
class Camera;
class UiText;
class Material;
class Texture;
class VehicleSettings;
}  // namespace eng

namespace game {

class Global_Game_Objects : public eng::Component {
public:
    static inline eng::Ref<Global_Game_Objects> instance;

    std::string zoneId = "rewardedVideo";
    eng::Ref<eng::Node> PlayerBus;
    eng::Ref<eng::Node> AllEnvironemnt;
    std::vector<eng::Ref<eng::Node>> CutscenesObjects;
    std::vector<eng::Ref<eng::Node>> Levels;
    std::vector<eng::Ref<eng::Node>> StartPosition;
    int Check = 0;
    eng::Ref<eng::Node> HUD;  // optional
    eng::Ref<eng::Node> CameraFade;
    eng::Ref<eng::Node> All_Controller_Btn;
    eng::Ref<eng::Node> Start_Engine_Btn;
    eng::Ref<eng::Node> CompletePenal;
    eng::Ref<eng::Node> Pause_Penal;
    eng::Ref<eng::Node> Fail_Penal;
    eng::Ref<eng::Node> MissionFailedText;
    eng::Ref<eng::Camera> FollowCam;
    bool AI_Move = true;
    bool IsparkingMode = false;
    eng::Ref<eng::Node> instructionsPenal;
    eng::Ref<eng::Node> SuccessWinParticles;
    eng::Ref<eng::Node> VideoNotAvailablePenal;
    eng::Ref<eng::Node> SkipCutSceneBtn;  // optional
    eng::Ref<eng::UiText> LevelRewardText;
    eng::Ref<eng::UiText> BonusRewardText;
    eng::Ref<eng::UiText> TotalRewardText;
    eng::Ref<eng::UiText> CrashChanceText;
    eng::Material* SchoolBusMat = nullptr;
    eng::Texture* Bus1 = nullptr;
    eng::Texture* Bus2 = nullptr;
    eng::Texture* Bus3 = nullptr;
    float HitPoints = 3;
    eng::Ref<eng::VehicleSettings> vehicleSettings;  // optional

    void onCreate() override;
    void onFirstFrame() override;

    // The bus hit an obstacle tagged "Hurdle".
    void BusHitObject();
    // Pays and shows the level reward; once per completed level.
    void calculateScoreOnMissionComlplete();

    void Pause();
    void Resume();
    void Home();
    void RestartCareer();
    void RestartParking();
    void NextTest();
    void NextLevelParking();
    void NextLevelCareer();
    void NextStreetParking();
    void NextWaterland();
    void SkipCutScene();
    void AdVidShow();
    void HideGameObject(eng::Ref<eng::Node> obj);
    void ShowHiddenGameObject(eng::Ref<eng::Node> obj);
    void Cutscene();
    void HandleShowResult(eng::ShowResult result);

    eng::Routine MissionFailed();

private:
    void leaveBanners();
    void nextLevelOrMenu(const char* scene);
    void showHitPoints();
};

// The scene's level controller for a call site, or nullptr with the error
// "Global_Game_Objects instance missing" logged (a scene fault).
Global_Game_Objects* levelController();

}  // namespace game
