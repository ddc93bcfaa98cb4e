// The start-up path played frame by frame on a fresh store: splash, start
// loading scene, main menu, a level, and the way back from it.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "ads/AdsScript.h"
#include "frontend/MainMenuController.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "packages/sceneloader.h"
#include "engine/ui.h"
#include "progress/Main_MenuStart_Loading.h"
#include "progress/SceneList.h"
#include "progress/SplashScript.h"
#include "progress/Start_Loading.h"

using namespace eng;
using game::MainMenuController;

namespace {
constexpr double kFrame = 1.0 / 60;

// Each builder lambda captures the fixture and fills these pointers when the engine builds its
// scene. They describe the scene built last: the second visit to the menu runs buildMenu again and
// replaces them, so a pointer copied out during the first visit must not be used after it.
struct StartupPathTest : ::testing::Test {
    Engine e;
    Sprite locked, unlocked;
    UiText* prompt = nullptr;
    MainMenuController* menu = nullptr;
    Node* overlay = nullptr;
    Node* mainScreen = nullptr;
    Node* modeSelection = nullptr;
    UiButton* dayModeButton = nullptr;
    std::vector<Node*> dayLevels;

    void SetUp() override {
        Log::clear();
        // A static flag outlives the fixture, so it is reset before and after the test to keep one
        // test's hand-over from steering another's menu.
        MainMenuController::IsNextLevel = false;
        std::map<std::string, std::function<void(Engine&)>> builders{
            {"Splash", [this](Engine& en) { buildSplash(en); }},
            {"Main Menu", [](Engine& en) { en.createNode("StartLoading")->add<game::Start_Loading>(); }},
            {"MainMenu", [this](Engine& en) { buildMenu(en); }},
        };
        // Scenes are added in the order of the game's own list, so openScene(0) must give the
        // splash. A listed scene without a builder becomes an empty one, which is enough for it to
        // be requested and entered by name.
        for (const auto& s : game::kGameScenes) {
            auto it = builders.find(s.name);
            e.addScene(s.name, it != builders.end() ? it->second : [](Engine&) {});
        }
    }
    void TearDown() override { MainMenuController::IsNextLevel = false; }

    void buildSplash(Engine& en) {
        prompt = en.createNode("Prompt")->add<UiText>();
        en.createNode("Splash")->add<game::SplashScript>([this](game::SplashScript& s) {
            // One second, which is why the test expects the prompt no sooner than 1.0 seconds in.
            s.TimeToLoadScene = 1;
            s.m_Text = prompt;
        });
    }

    void buildMenu(Engine& en) {
        en.createNode("AdsManager")->add<game::AdsScript>();
        auto panel = [&](const char* name, bool shown) {
            Node* n = en.createNode(name);
            n->setShown(shown);
            return n;
        };
        mainScreen = panel("MainScreenPanel", true);
        modeSelection = panel("ModeSelection", false);
        Node* radar = panel("LevelPanelRadar", true);
        Node* loading = panel("LoadingPanel", false);
        Node* rateUs = panel("RateUsStartPenal", false);
        // The overlay starts hidden: the menu's set-up shows it, which creates its component.
        overlay = panel("StartMainLoading", false);
        overlay->add<game::Main_MenuStart_Loading>();
        Node* busBtn = en.createNode("Bus0Button");
        for (const char* c : {"Icon", "Frame", "Lock", "Price"}) en.createNode(c, busBtn);
        Node* car = en.createNode("Bus0");
        Node* handling = en.createNode("Bus0Handling");
        // The menu is built twice in the test. Without this the list would hold twelve entries,
        // the first six from the earlier menu.
        dayLevels.clear();
        std::vector<Ref<Node>> day;
        for (int i = 0; i < 6; ++i) {
            Node* entry = en.createNode("DayLevel" + std::to_string(i));
            entry->add<UiButton>();
            en.createNode("Label", entry);
            en.createNode("Pin", entry)->add<UiImage>();
            en.createNode("Lock", entry);
            dayLevels.push_back(entry);
            day.push_back(entry);
        }
        Node* marker = en.createNode("DayMarker");
        // The callback captures this function's locals by reference, so it must run inside add,
        // before buildMenu returns.
        menu = en.createNode("MenuController")->add<MainMenuController>([&](MainMenuController& c) {
            c.MainScreenPanel = mainScreen;
            c.ModeSelection = modeSelection;
            c.LevelPanelRadar = radar;
            c.LoadingPanel = loading;
            c.RateUsStartPenal = rateUs;
            c.StartMainLoading = overlay;
            c.AllEnvironemnt = en.createNode("Environment");
            c.VehicleBtns = {busBtn};
            c.Cars = {car};
            c.HandlingImage = {handling};
            // The only vehicle costs 0, and the test expects it to be stored as purchased once the
            // menu has run.
            c.BusPrices = {0};
            c.GarageSelectedVehicleBtnHilighter = en.createNode("Hilighter");
            c.DayParkingLevels = day;
            c.HighestLevelDayP = marker;
            c.LockedLevelPin = &locked;
            c.UnlockedLevelPin = &unlocked;
        });
        // Comes after the controller because the binding takes the value of menu at this point.
        dayModeButton = en.createNode("DayModeButton")->add<UiButton>([this](UiButton& b) {
            b.onClick.push_back(Binding{Ref<Component>(menu), "Mode", {2.0}});
        });
        // Each entry passes its own index as the argument, so entry 4 leads to a stored Level of
        // 4.
        for (std::size_t i = 0; i < dayLevels.size(); ++i)
            dayLevels[i]->get<UiButton>()->onClick.push_back(
                Binding{Ref<Component>(menu), "OnLevelClick", {static_cast<double>(i)}});
    }
};
}  // namespace

TEST_F(StartupPathTest, FreshStartReachesTheMenuAndALevelAndComesBack) {
    ASSERT_TRUE(e.openScene(0));
    ASSERT_EQ(e.sceneName(), "Splash");

    // Splash: the prompt once the background load is ready, not before.
    double waited = 0;
    // The 5 second bound ends the loop when the prompt never appears; the assertion after it then
    // reports the failure.
    while (prompt->text() != "Click to continue" && waited < 5) {
        e.step(kFrame);
        waited += kFrame;
    }
    ASSERT_EQ(prompt->text(), "Click to continue");
    EXPECT_GE(waited, 1.0);
    // A further second without input shows that the ready splash waits for the tap.
    e.stepSeconds(1);
    EXPECT_EQ(e.sceneName(), "Splash");

    // A tap: the start loading scene, which hands over to the menu at once.
    e.input().tap();
    // Two frames are allowed for the tap to be noticed and the requested scene to replace the
    // splash.
    e.step(kFrame);
    e.step(kFrame);
    ASSERT_EQ(e.sceneName(), "Main Menu");
    // The start loading scene leaves 1 here and the menu turns it back to 0, which is how the two
    // visits to the menu come to differ.
    EXPECT_EQ(store().readInt("MainLoading"), 1);
    EXPECT_EQ(sceneLoader().requests(), (std::vector<std::string>{"MainMenu"}));
    e.step(kFrame);
    ASSERT_EQ(e.sceneName(), "MainMenu");

    // The menu's first frame: the overlay covers it for 2 seconds.
    EXPECT_EQ(store().readInt("MainLoading"), 0);
    EXPECT_TRUE(overlay->shown());
    EXPECT_TRUE(mainScreen->shown());
    EXPECT_EQ(store().readInt("vehicle0Purchased"), 1);
    EXPECT_TRUE(dayLevels[0]->get<UiButton>()->enabled());
    EXPECT_FALSE(dayLevels[4]->get<UiButton>()->enabled());
    // 1.9 seconds stay short of the overlay's 2, and the next 0.2 carry the total to 2.1, so the
    // two checks enclose the moment it goes.
    e.stepSeconds(1.9);
    EXPECT_TRUE(overlay->shown());
    EXPECT_FALSE(Log::has("ShowBanner: TopCenter"));
    e.stepSeconds(0.2);
    EXPECT_FALSE(overlay->shown());
    EXPECT_EQ(Log::count("ShowBanner: TopCenter"), 1);

    // Day parking, level 4. On a fresh store its entry is closed, so the
    // player's click does nothing; the level button's binding does the rest.
    ASSERT_TRUE(dayModeButton->click());
    EXPECT_EQ(store().readInt("Mode"), 2);
    // A disabled button refuses the click, so its binding never runs and no level is stored.
    EXPECT_FALSE(dayLevels[4]->get<UiButton>()->click());
    EXPECT_FALSE(store().hasKey("Level"));
    // Invoking the binding directly goes round the button's enabled check.
    ASSERT_TRUE(invoke(dayLevels[4]->get<UiButton>()->onClick.front()));
    EXPECT_EQ(store().readInt("Level"), 4);
    EXPECT_EQ(sceneLoader().requests().back(), "Day Parking Lot");
    e.step(kFrame);
    ASSERT_EQ(e.sceneName(), "Day Parking Lot");

    // Back from the level as its next-level button hands the player over.
    MainMenuController::IsNextLevel = true;
    // The flag is set before the request, since the menu consumes it while starting and opens on
    // mode selection instead of the main screen.
    sceneLoader().load("MainMenu");
    e.step(kFrame);
    ASSERT_EQ(e.sceneName(), "MainMenu");
    EXPECT_FALSE(MainMenuController::IsNextLevel);
    EXPECT_TRUE(modeSelection->shown());
    EXPECT_FALSE(mainScreen->shown());
    EXPECT_FALSE(overlay->shown());  // not from the start loading scene: gone at once
    // The count runs over the whole test: one banner from the first visit, one from this one, here
    // without a 2 second wait.
    EXPECT_EQ(Log::count("ShowBanner: TopCenter"), 2);
    EXPECT_EQ(store().readInt("MainLoading"), 0);

    EXPECT_EQ(e.sceneHistory(),
              (std::vector<std::string>{"Splash", "Main Menu", "MainMenu", "Day Parking Lot", "MainMenu"}));
    // SetUp cleared the log, so an error from any step of this path fails the test.
    for (const auto& l : Log::lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}
