/*
 * Checks how the manager of the multi-bus scene picks the level slot, bus and start pose from
 * stored numbers, pays the reward, and handles the pause, its buttons and the rewarded video. Each
 * case builds a fresh MultiBus, whose constructor writes the store, opens the scene and runs one
 * frame, so the set-up is complete when the test body begins. Results are read from the visible
 * nodes, the store, the log and the scene requests. Scene changes and video answers arrive on a
 * later frame, so those tests step the engine before looking.
 */
#include <gtest/gtest.h>

#include <limits>

#include "CareerTestWorld.h"
#include "frontend/MainMenuController.h"
#include "gameplay/Game_Manager.h"
#include "engine/log.h"
#include "packages/sceneloader.h"
#include "packages/videoads.h"

using namespace eng;
using namespace careertest;
using game::Game_Manager;

namespace {
// The multi-bus scene: five level slots with start poses, five bus models.
struct MultiBus {
    Engine e;
    Game_Manager* gm = nullptr;
    std::vector<Node*> levels, buses, starts;
    Node *env = nullptr, *controls = nullptr, *startBtn = nullptr, *pause = nullptr, *noVideo = nullptr;
    UiText *levelText = nullptr, *bonusText = nullptr, *totalText = nullptr;

    // `stored` runs before the scene opens, because the set-up reads the store. `slots` and
    // `busCount` allow scenes with too few entries, and `edit` runs after the lists are filled, so
    // it can still alter them.
    explicit MultiBus(const std::function<void(ProgressStore&)>& stored = {}, int slots = 5, int busCount = 5,
                      const std::function<void(Game_Manager&)>& edit = {}) {
        e.physics().setSolidsEnabled(false);  // the buses are placed, never driven
        // Registered so that the scene requests made by the buttons can be carried out; one test
        // reads the new scene name a frame later.
        e.addScene("MainMenu", [](Engine&) {});
        e.addScene("Game_Play 2", [](Engine&) {});
        if (stored) stored(e.store());
        e.openScene("Game_Play 2", [&](Engine& en) {
            makeAds(en);
            // Scenery and start button begin hidden and the controls shown, the reverse of what
            // the set-up leaves, so each later check proves a change.
            env = en.createNode("Environment");
            env->hide();
            controls = en.createNode("Controls");
            startBtn = en.createNode("StartEngine");
            startBtn->hide();
            pause = en.createNode("PausePanel");
            pause->hide();
            noVideo = en.createNode("NoVideo");
            noVideo->hide();
            for (int i = 0; i < slots; ++i) {
                levels.push_back(en.createNode("Level" + std::to_string(i)));
                levels.back()->hide();
                starts.push_back(en.createNode("Start" + std::to_string(i)));
                // Position and heading differ per slot, for example x = 20 and 60 degrees for slot
                // 2, so a bus put at the wrong start is noticed.
                starts.back()->setPose({10.0f * i, 0, 5}, Quat::euler({0, 30.0f * i, 0}));
            }
            for (int i = 0; i < busCount; ++i) buses.push_back(makeBus(en, {0, 0, -100.0f - i}));
            Node* panel = en.createNode("Complete");
            levelText = en.createNode("lr", panel)->add<UiText>();
            bonusText = en.createNode("br", panel)->add<UiText>();
            totalText = en.createNode("tr", panel)->add<UiText>();
            gm = en.createNode("GameManager")->add<Game_Manager>([&](Game_Manager& g) {
                g.Environment = env;
                g.AllControls = controls;
                g.StartEngineBtn = startBtn;
                g.PausePenal = pause;
                g.VideoNotAvailablePenal = noVideo;
                for (Node* n : levels) g.Levels.emplace_back(n);
                for (Node* n : buses) g.Buses.emplace_back(n);
                for (Node* n : starts) g.StartPositions.emplace_back(n);
                g.LevelRewardText = levelText;
                g.BonusRewardText = bonusText;
                g.TotalRewardText = totalText;
                if (edit) edit(g);
            });
        });
        // Cleared before the first frame and not after it, so the log keeps the banner and the
        // errors of the set-up for the tests.
        Log::clear();
        frames(e, 1);
    }
    std::vector<int> shownIndices(const std::vector<Node*>& list) const {
        std::vector<int> out;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i]->shown()) out.push_back(static_cast<int>(i));
        return out;
    }
};
}  // namespace

TEST(Game_Manager, LevelsZeroToNineShareFiveSlots) {
    for (int level = 0; level <= 9; ++level) {
        SCOPED_TRACE(level);
        MultiBus w([&](ProgressStore& s) {
            s.writeInt("Level", level);
            s.writeInt("Vehicle", 2);
        });
        // Level 7 uses slot 2, for instance. The remainder describes levels 0 to 9 only: the next
        // test shows that level 10 asks for entry 5 and does not wrap round to 0.
        const int slot = level % 5;
        EXPECT_EQ(w.gm->lvl, slot);
        EXPECT_EQ(w.shownIndices(w.levels), std::vector<int>{slot});
        EXPECT_EQ(w.shownIndices(w.buses), std::vector<int>{2});
        EXPECT_EQ(w.buses[2]->position(), w.starts[slot]->position());
        EXPECT_LT((w.buses[2]->forward() - w.starts[slot]->forward()).length(), 1e-4f);
        EXPECT_EQ(Game_Manager::instance.get(), w.gm);
    }
}

TEST(Game_Manager, SetUpShowsTheSceneryAndTheStartButton) {
    MultiBus w;
    EXPECT_TRUE(w.env->shown());
    EXPECT_FALSE(w.controls->shown());
    EXPECT_TRUE(w.startBtn->shown());
    EXPECT_EQ(w.gm->BusNo, 0);  // nothing stored: bus 0, not the initial 3
    EXPECT_EQ(w.shownIndices(w.buses), std::vector<int>{0});
    EXPECT_TRUE(Log::has("ShowBanner: TopCenter"));
}

TEST(Game_Manager, LevelOrBusWithoutAnEntryIsAnErrorNotARead) {
    struct Case {
        int level, vehicle;
        const char* error;
    };
    for (Case c : {Case{10, 0, "Game_Manager: no StartPositions entry 5"}, Case{-1, 0, "Game_Manager: no Levels entry -1"},
                   Case{3, 5, "Game_Manager: no Buses entry 5"}, Case{3, -2, "Game_Manager: no Buses entry -2"}}) {
        SCOPED_TRACE(c.error);
        MultiBus w([&](ProgressStore& s) {
            s.writeInt("Level", c.level);
            s.writeInt("Vehicle", c.vehicle);
        });
        EXPECT_TRUE(Log::has(LogLevel::Error, c.error));
        EXPECT_TRUE(w.env->shown());  // the rest of the set-up still happens
    }
    // A scene with fewer slots than levels: the missing slot is reported.
    MultiBus few([](ProgressStore& s) { s.writeInt("Level", 4); }, 3);
    EXPECT_TRUE(Log::has(LogLevel::Error, "Game_Manager: no Levels entry 4"));
    EXPECT_TRUE(few.buses[0]->shown());
    // With no start pose found, the bus is still shown but stays where the scene created it.
    EXPECT_EQ(few.buses[0]->position(), (Vec3{0, 0, -100}));  // no start pose to take

    // An empty slot among the bus models is reported too; the chosen bus still comes up.
    MultiBus gap({}, 5, 2, [](Game_Manager& g) { g.Buses.insert(g.Buses.begin() + 1, eng::Ref<Node>()); });
    EXPECT_TRUE(Log::has(LogLevel::Error, "Missing reference: Game_Manager.Buses entry"));
    EXPECT_EQ(gap.shownIndices(gap.buses), std::vector<int>{0});
}

TEST(Game_Manager, RewardIsTheLevelsPayAndSaturates) {
    struct Case {
        int level, before, after;
        const char *lr, *br, *tr;
    };
    const int max = std::numeric_limits<std::int32_t>::max();
    // The pay is 500 * (level + 1) plus a tenth as bonus: level 7 gives 4000 + 400, and 100 stored
    // coins become 4500. The last two cases stop at the 32-bit maximum in the store while the
    // texts keep the full sum, so the arithmetic needs a wider type, even for level + 1.
    for (Case c : {Case{0, 0, 550, "500", "50", "550"}, Case{7, 100, 4500, "4000", "400", "4400"},
                   Case{9, 0, 5500, "5000", "500", "5500"}, Case{9, max - 10, max, "5000", "500", "5500"},
                   Case{max, 0, max, "1073741824000", "107374182400", "1181116006400"}}) {
        SCOPED_TRACE(c.level);
        MultiBus w([&](ProgressStore& s) {
            s.writeInt("Level", c.level);
            s.writeInt("TotalCoins", c.before);
        });
        // Drops the messages of the set-up, so the lines found below come from the reward call.
        Log::clear();
        w.gm->calculateScoreOnMissionComlplete();
        EXPECT_EQ(w.e.store().readInt("TotalCoins"), c.after);
        EXPECT_EQ(w.levelText->text(), c.lr);
        EXPECT_EQ(w.bonusText->text(), c.br);
        EXPECT_EQ(w.totalText->text(), c.tr);
        EXPECT_TRUE(Log::has(std::string("LevelReward :") + c.lr));
        EXPECT_TRUE(Log::has(std::string("BonusReward :") + c.br));
        EXPECT_TRUE(Log::has(std::string("totalReward :") + c.tr));
        EXPECT_TRUE(Log::has("TotalCoins :" + std::to_string(c.after)));
    }
}

TEST(Game_Manager, PauseMutesEverythingUntilResume) {
    MultiBus w;
    // The set-up has hidden the controls, so they are shown here to give Pause() something to hide
    // and Resume() something to bring back.
    w.controls->show();
    Log::clear();
    w.gm->Pause();
    EXPECT_EQ(w.e.listener().volume, 0.0f);
    EXPECT_FLOAT_EQ(w.e.timeScale(), 0.0000001f);
    EXPECT_FALSE(w.controls->shown());
    EXPECT_TRUE(w.pause->shown());
    EXPECT_TRUE(Log::has("ShowBanner2: TopRight"));
    EXPECT_TRUE(Log::has("ShowBanner: BottomRight"));
    w.gm->Resume();
    EXPECT_EQ(w.e.listener().volume, 1.0f);
    EXPECT_EQ(w.e.timeScale(), 1.0f);
    EXPECT_TRUE(w.controls->shown());
    EXPECT_FALSE(w.pause->shown());
}

TEST(Game_Manager, LeavingThePauseByAButtonKeepsTheSoundOff) {
    struct Case {
        const char* button;
        const char* scene;
        bool nextLevel;
    };
    for (Case c : {Case{"MainMenu", "MainMenu", false}, Case{"Restart", "Game_Play 2", false}, Case{"Next", "MainMenu", true}}) {
        SCOPED_TRACE(c.button);
        // A static flag outlives the scene, so it is reset before each case and once more after
        // the loop, to keep this test from affecting others.
        game::MainMenuController::IsNextLevel = false;
        MultiBus w([](ProgressStore& s) { s.writeInt("Level", 3); });
        w.gm->Pause();
        Log::clear();
        EXPECT_TRUE(invoke(*w.gm, c.button));
        EXPECT_EQ(w.e.timeScale(), 1.0f);
        // These buttons restore the time scale but not the volume; of the ways out of the pause
        // tested here, Resume() alone turns the sound back on.
        EXPECT_EQ(w.e.listener().volume, 0.0f);
        EXPECT_EQ(sceneLoader().requests(), std::vector<std::string>{c.scene});
        EXPECT_EQ(game::MainMenuController::IsNextLevel, c.nextLevel);
        EXPECT_TRUE(Log::has("ShowBanner: TopRightBig"));
        EXPECT_TRUE(Log::has("ShowBanner2: TopLeftBig"));
        // Next does not advance the stored level itself; it raises IsNextLevel and asks for the
        // menu.
        EXPECT_EQ(w.e.store().readInt("Level"), 3);  // none of them writes anything
        frames(w.e, 1);
        EXPECT_EQ(w.e.sceneName(), c.scene);
    }
    game::MainMenuController::IsNextLevel = false;
}

TEST(Game_Manager, RewardedVideoOutcomes) {
    struct Case {
        ShowResult result;
        int level;
        int levelAfter, unlockAfter;
        const char* scene;  // "" = none
        bool panel;
        float scaleAfter;
    };
    // A finished video moves the level on and raises the unlock counter by one, from 2 to 3 at
    // level 3 and at level 8 alike, so the counter does not follow the level number. Level 9 is
    // the end: nothing is written and the menu is requested.
    const Case cases[] = {
        {ShowResult::Failed, 3, 3, 2, "", true, 0.5f},
        {ShowResult::Skipped, 3, 3, 2, "", false, 0.5f},
        {ShowResult::Finished, 3, 4, 3, "Game_Play 2", false, 0.5f},
        {ShowResult::Finished, 8, 9, 3, "Game_Play 2", false, 0.5f},
        {ShowResult::Finished, 9, 9, 2, "MainMenu", false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        MultiBus w([&](ProgressStore& s) {
            s.writeInt("Level", c.level);
            s.writeInt("CareerUnlock", 2);
            s.writeInt("Mode", 1);  // whatever the mode
        });
        // An unusual scale makes any reset visible: it stays at 0.5 in every case except the last,
        // where it goes to 1.
        w.e.setTimeScale(0.5f);
        // The outcome is queued before the video is requested, as the answer comes in the next
        // frame.
        videoAds().nextResults = {c.result};
        Log::clear();
        w.gm->AdVidShow();
        EXPECT_EQ(videoAds().shown(), std::vector<std::string>{"rewardedVideo"});
        frames(w.e, 1);  // the network answers between frames
        EXPECT_EQ(w.e.store().readInt("Level"), c.levelAfter);
        EXPECT_EQ(w.e.store().readInt("CareerUnlock"), c.unlockAfter);
        EXPECT_EQ(sceneLoader().requests().empty() ? "" : sceneLoader().requests().back(), std::string(c.scene));
        EXPECT_EQ(w.noVideo->shown(), c.panel);
        EXPECT_EQ(Log::has(LogLevel::Error, "Video failed! No Internet Connection"), c.result == ShowResult::Failed);
        EXPECT_EQ(Log::has(LogLevel::Warning, "Video was skipped."), c.result == ShowResult::Skipped);
        EXPECT_EQ(w.e.timeScale(), c.scaleAfter);
    }
}

TEST(Game_Manager, VideoAnsweredAfterTheSceneWentIsIgnored) {
    MultiBus w([](ProgressStore& s) { s.writeInt("Level", 3); });
    w.gm->AdVidShow();
    w.gm->Restart();  // the scene is replaced before the answer comes
    // Two frames leave room for both the scene change and the late answer. Level still 3 and the
    // unlock counter still 0 show that the old manager did not act on it.
    frames(w.e, 2);
    EXPECT_EQ(w.e.store().readInt("Level"), 3);
    EXPECT_EQ(w.e.store().readInt("CareerUnlock"), 0);
}
