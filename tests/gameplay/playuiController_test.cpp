/*
 * Presses the in-game menu buttons of a driving scene and reads the effects from node visibility,
 * the time scale, stored integers and the engine's log. One press may request several scenes, and
 * a later request replaces the earlier one, so the tests compare the whole sequence and, in
 * places, the scene that is loaded after a step. Loading the driving scene again reruns its
 * builder, which points the fixture's members at the new objects.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "gameplay/playuiController.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"

using namespace eng;
using game::playuiController;

namespace {
// Index 0 and 1 stand for the splash and the start loading scene; the
// driving scene sits at 2, so "the scene now loaded" is told apart.
struct playuiControllerTest : ::testing::Test {
    Engine e;
    playuiController* ui = nullptr;
    Node* pause = nullptr;
    Node* instruction = nullptr;
    Node* part1 = nullptr;
    Node* part2 = nullptr;
    Node* noCoins = nullptr;
    UiImage* soundBtn = nullptr;
    UiImage* musicBtn = nullptr;
    AudioSource* music = nullptr;
    // Kept in the fixture so that their addresses outlast a scene reload and the buttons' sprites
    // can be compared by pointer.
    Sprite sOn, sOff, mOn, mOff;

    void SetUp() override {
        e.addScene("Splash", [](Engine&) {});
        e.addScene("Main Menu", [](Engine&) {});
        e.addScene("Drive", [this](Engine& en) {
            // Pause starts shown and the instructions hidden, the reverse of what start-up should
            // leave, so the first test can tell that both were switched.
            pause = en.createNode("Pause");
            instruction = en.createNode("Instruction");
            instruction->hide();
            part1 = en.createNode("Complete1");
            part2 = en.createNode("Complete2");
            part2->hide();
            noCoins = en.createNode("NoCoins");
            noCoins->hide();
            soundBtn = en.createNode("SoundBtn")->add<UiImage>();
            musicBtn = en.createNode("MusicBtn")->add<UiImage>();
            music = en.createNode("Music")->add<AudioSource>([](AudioSource& a) {
                a.loop = true;
                a.playOnShow = true;
            });
            ui = en.createNode("PlayUi")->add<playuiController>([this](playuiController& c) {
                c.PauseCanvas = pause;
                c.CompleteLvlPart1 = part1;
                c.CompleteLvlPart2 = part2;
                c.soundOn = &sOn;
                c.soundOff = &sOff;
                c.music_ON = &mOn;
                c.music_Off = &mOff;
                c.btnSound = soundBtn;
                c.btnMusic = musicBtn;
                c.BackgroundSound = music;
                c.Instruction = instruction;
            });
        });
        e.openScene("Drive");
        e.step(1.0 / 60);
    }

    // Scene requests in the order made, as the engine logged them.
    static std::vector<std::string> requests() {
        std::vector<std::string> out;
        for (const auto& l : Log::lines()) {
            const std::string& t = l.text;
            // The prefix has 18 characters and the closing quote is one more: a line naming Drive
            // has 24, and 24 - 19 = 5 are kept. A replacement line gives the new name only, since
            // the old one was logged by an earlier line.
            if (t.rfind("Scene requested: \"", 0) == 0)
                out.push_back(t.substr(18, t.size() - 19));
            else if (auto at = t.find("\" replaced by \""); t.rfind("Scene request \"", 0) == 0 && at != std::string::npos)
                out.push_back(t.substr(at + 15, t.size() - at - 16));
        }
        return out;
    }
};
}  // namespace

TEST_F(playuiControllerTest, SceneStartsFrozenBehindTheInstructions) {
    EXPECT_EQ(e.app().targetFrameRate(), 60);
    EXPECT_TRUE(instruction->shown());
    EXPECT_FALSE(pause->shown());
    EXPECT_FLOAT_EQ(e.timeScale(), 0.00001f);  // near zero, not zero

    ui->CloseGameObject(instruction);
    EXPECT_FALSE(instruction->shown());
    EXPECT_FLOAT_EQ(e.timeScale(), 1.0f);

    ui->OnPauseClick();
    EXPECT_TRUE(pause->shown());
    EXPECT_FLOAT_EQ(e.timeScale(), 0.00001f);
    ui->Resume();
    EXPECT_FALSE(pause->shown());
    EXPECT_FLOAT_EQ(e.timeScale(), 1.0f);

    ui->LvlCompleteProceedNext();
    EXPECT_FALSE(part1->shown());
    EXPECT_TRUE(part2->shown());
}

TEST_F(playuiControllerTest, RestartAndHomeLeaveWithTimeRunning) {
    Log::clear();
    ui->Restart();
    EXPECT_FLOAT_EQ(e.timeScale(), 1.0f);
    EXPECT_EQ(requests(), (std::vector<std::string>{"Drive"}));
    e.step(1.0 / 60);
    e.step(1.0 / 60);
    Log::clear();
    // Lowered by hand, so the 1.0 below can only come from HomeClick.
    e.setTimeScale(0.00001f);
    ui->HomeClick();
    EXPECT_FLOAT_EQ(e.timeScale(), 1.0f);
    EXPECT_EQ(requests(), (std::vector<std::string>{"Splash"}));
}

struct NextCase {
    bool parking;
    int level1, myLevel;
    std::vector<std::string> requests;
    int level1After, myLevelAfter;
};

TEST_F(playuiControllerTest, NextLevelButtonsStopAtTheirLimits) {
    // The limits are 20 for Level_1 and 30 for MyLevel, tested before counting: from 19 the career
    // button still moves on to 20 and asks for Drive alone, while from 20 it changes nothing and
    // ends at Main Menu. In the third row Level_1 may still go from 5 to 6, but MyLevel at 30 adds
    // a Splash request first, which Drive then replaces. The last row is the same with the
    // counters swapped.
    const NextCase cases[] = {
        {false, 19, 0, {"Drive"}, 20, 0},
        {false, 20, 0, {"Splash", "Main Menu"}, 20, 0},
        {false, 5, 30, {"Splash", "Drive"}, 6, 30},  // step 2 tests both counters
        {true, 0, 29, {"Drive"}, 0, 30},
        {true, 0, 30, {"Splash", "Main Menu"}, 0, 30},
        {true, 20, 3, {"Splash", "Drive"}, 20, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.parking ? "parking" : "career") + " Level_1=" + std::to_string(c.level1) +
                     " MyLevel=" + std::to_string(c.myLevel));
        store().writeInt("Level_1", c.level1);
        store().writeInt("MyLevel", c.myLevel);
        e.setTimeScale(0.00001f);
        Log::clear();
        c.parking ? ui->NextClickParking() : ui->NextClick();
        EXPECT_EQ(requests(), c.requests);
        EXPECT_FLOAT_EQ(e.timeScale(), 1.0f);
        EXPECT_EQ(store().readInt("Level_1"), c.level1After);
        EXPECT_EQ(store().readInt("MyLevel"), c.myLevelAfter);
        e.step(1.0 / 60);
        EXPECT_EQ(e.sceneName(), c.requests.back());
        // The press may have led to another scene, so the driving scene is opened again to give
        // the next row a live controller.
        e.openScene("Drive");
        e.step(1.0 / 60);
    }
}

TEST_F(playuiControllerTest, SkipLevelCostsExactly1000AndAlwaysEndsAtIndex1) {
    store().writeInt("TotalCoins", 999);
    Log::clear();
    ui->SkipLevel(noCoins);
    EXPECT_TRUE(noCoins->shown());
    EXPECT_EQ(store().readInt("TotalCoins"), 999);
    // A refusal does not even create the level keys; 999 is one coin short.
    EXPECT_FALSE(store().hasKey("MyLevel"));
    EXPECT_FALSE(store().hasKey("Level_1"));
    EXPECT_TRUE(requests().empty());

    noCoins->hide();
    store().writeInt("TotalCoins", 1000);
    store().writeInt("Level_1", 19);
    store().writeInt("MyLevel", 4);
    Log::clear();
    ui->SkipLevel(noCoins);
    EXPECT_FALSE(noCoins->shown());
    EXPECT_EQ(store().readInt("TotalCoins"), 0);
    EXPECT_EQ(store().readInt("MyLevel"), 5);
    EXPECT_EQ(store().readInt("Level_1"), 20);
    // Level_1 is raised from 19 to 20 before its limit is tested, hence Splash; NextClick tests
    // the old value and asks for no Splash from 19. Main Menu is requested last, so it is the
    // scene that loads.
    EXPECT_EQ(requests(), (std::vector<std::string>{"Splash", "Drive", "Main Menu"}));
    EXPECT_FLOAT_EQ(e.timeScale(), 0.00001f);  // not touched
    e.step(1.0 / 60);
    EXPECT_EQ(e.sceneName(), "Main Menu");
}

TEST_F(playuiControllerTest, SkipLevelCountersStopAtTheLargestInteger) {
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    store().writeInt("TotalCoins", 5000);
    store().writeInt("MyLevel", max);
    store().writeInt("Level_1", max - 1);
    ui->SkipLevel(noCoins);
    EXPECT_EQ(store().readInt("MyLevel"), max);
    EXPECT_EQ(store().readInt("Level_1"), max);
    ui->SkipLevel(noCoins);
    // The counter holds at the maximum instead of wrapping, yet the price is still taken: 5000 - 2
    // × 1000 = 3000.
    EXPECT_EQ(store().readInt("Level_1"), max);
    EXPECT_EQ(store().readInt("TotalCoins"), 3000);
}

TEST_F(playuiControllerTest, SkipBelowTheLimitsMakesTwoRequests) {
    store().writeInt("TotalCoins", 2500);
    Log::clear();
    ui->SkipLevel(noCoins);
    EXPECT_EQ(store().readInt("TotalCoins"), 1500);
    // No level counter is written here, so no limit is reached and the Splash request is absent.
    EXPECT_EQ(requests(), (std::vector<std::string>{"Drive", "Main Menu"}));
}

TEST_F(playuiControllerTest, SwitchesStartOnAfterAReloadWhileTheVolumeStaysOff) {
    ui->SoundSetting();
    EXPECT_EQ(soundBtn->sprite, &sOff);
    EXPECT_FLOAT_EQ(e.listener().volume, 0.0f);
    ui->MusicSetting();
    EXPECT_EQ(musicBtn->sprite, &mOff);
    EXPECT_FALSE(music->enabled());
    EXPECT_FALSE(music->isPlaying());

    ui->Restart();
    e.step(1.0 / 60);
    e.step(1.0 / 60);
    // The two switches belong to the controller and start again with the scene, but the volume
    // belongs to the engine's listener and survives the reload. Switch and volume therefore
    // disagree, and it takes two presses to get the sound back.
    EXPECT_TRUE(ui->SoundStatus);
    EXPECT_TRUE(ui->MusicStatus);
    EXPECT_FLOAT_EQ(e.listener().volume, 0.0f);

    ui->SoundSetting();  // the first press after the reload "turns off" again
    EXPECT_EQ(soundBtn->sprite, &sOff);
    EXPECT_FLOAT_EQ(e.listener().volume, 0.0f);
    ui->SoundSetting();
    EXPECT_EQ(soundBtn->sprite, &sOn);
    EXPECT_FLOAT_EQ(e.listener().volume, 1.0f);

    // The music switch is also on after the reload, so the first press turns the music off and the
    // second turns it on.
    ui->MusicSetting();
    ui->MusicSetting();
    EXPECT_EQ(musicBtn->sprite, &mOn);
    EXPECT_TRUE(music->enabled());
    EXPECT_TRUE(music->isPlaying());
}

TEST_F(playuiControllerTest, MissingPanelIsReportedNotFollowed) {
    Log::clear();
    // No coins are stored in this test, so the skip is refused, and the refusal needs the panel.
    // An empty reference has to end in a logged error.
    ui->SkipLevel(Ref<Node>());
    EXPECT_TRUE(requests().empty());
    EXPECT_FALSE(Log::lines().empty());
    EXPECT_EQ(Log::lines().back().level, LogLevel::Error);
}
