// Every parking level of the game's scene files played to its end by frames:
// the intro hands over, the bus drives its route to the spot without touching
// a hurdle, parks, and the end camera pays the reward, raises the mode's
// unlock counter and shows the completion panel. Also the way a level fails
// on the fourth hurdle hit.

#include <gtest/gtest.h>

#include "ContentWorld.h"

using content::World;

namespace {

struct ParkingMode {
    const char* stem;
    const char* scene;
    int mode;             // stored "Mode" when the level is chosen from the main menu
    const char* unlock;   // the mode's unlock counter, or "" when the scene raises none
    bool older;           // the older scene: instruction panel first, two-page completion panel
};

const ParkingMode kModes[] = {
    {"night_parking_lot", "Night Parking Lot", 1, "NightPUnlock", false},
    {"day_parking_lot", "Day Parking Lot", 2, "DayPUnlock", false},
    {"beach_parking", "BeachParking", 4, "WaterLandUnlock", false},
    {"street_parking", "Street Parking", 5, "StreetUnlock", false},
    {"parking_mode", "ParkingMode", 1, "NightPUnlock", true},
};

struct Case {
    const ParkingMode* mode;
    int level;
};

// The layout of level `n`: in the list, or one of the extra numbers beyond it
// (the night lot's free drive, level 20, which the older menu starts).
nlohmann::json levelLayout(const char* stem, int n) {
    auto all = content::layout(stem);
    if (n < static_cast<int>(all["levels"].size())) return all["levels"][n];
    return all["extraLevels"][std::to_string(n)];
}

std::vector<Case> allLevels() {
    std::vector<Case> out;
    for (const auto& m : kModes) {
        auto all = content::layout(m.stem);
        int n = static_cast<int>(all["levels"].size());
        for (int l = 0; l < n; ++l) out.push_back({&m, l});
        // Held in a local: iterating the items of a temporary would outlive it.
        const nlohmann::json extras = all.value("extraLevels", nlohmann::json::object());
        for (auto& [k, v] : extras.items()) out.push_back({&m, std::stoi(k)});
    }
    return out;
}

std::string caseName(const ::testing::TestParamInfo<Case>& i) {
    return std::string(i.param.mode->stem) + "_" + std::to_string(i.param.level);
}

// Opens the level and plays the intro to the hand-over; the engine is started.
void startLevel(World& w, const ParkingMode& m, int level) {
    w.store().writeInt("Mode", m.mode);
    w.store().writeInt("Level", level);
    ASSERT_TRUE(w.open(m.scene)) << w.e.lastSceneError();
    if (m.older) {
        // The older scenes stand almost still behind their instruction panel.
        w.wait(0.5);
        w.click("Canvas/HowToPlay/Ok");
    }
    ASSERT_TRUE(w.until([&] { return w.shown("Canvas/DrivingUI/StartEngine"); }, 30)) << "the intro never handed over";
    w.click("Canvas/DrivingUI/StartEngine");
    ASSERT_TRUE(w.until([&] { return w.shown("Canvas/DrivingUI/Controls"); }, 2));
    ASSERT_TRUE(w.bus() && w.bus()->engineRunning());
}

void driveRoute(World& w, int level, std::size_t points) {
    const std::string lvl = "Level" + std::to_string(level);
    for (std::size_t k = 0; k < points; ++k)
        ASSERT_TRUE(w.driveTo(lvl + "/Route/G" + std::to_string(k))) << "route point " << k;
    ASSERT_TRUE(w.driveTo(lvl + "/Entry", 0.5f)) << "the spot's run-in";
}

}  // namespace

class ParkingLevels : public ::testing::TestWithParam<Case> {};

TEST_P(ParkingLevels, DrivenIntoTheSpotCompletesAndPays) {
    const ParkingMode& m = *GetParam().mode;
    const int level = GetParam().level;
    const auto lv = levelLayout(m.stem, level);
    World w;
    w.store().writeInt(m.unlock, level);
    ASSERT_NO_FATAL_FAILURE(startLevel(w, m, level));
    ASSERT_NO_FATAL_FAILURE(driveRoute(w, level, lv["route"].size()));
    const std::string lvl = "Level" + std::to_string(level);
    ASSERT_TRUE(w.driveUntil(lvl + "/Spot", [&] { return w.busFrozen(); }, 0.3f, 20)) << "never inside the spot";
    ASSERT_TRUE(w.until([&] { return w.shown("Canvas/CompletePanel"); }, 20)) << "no completion panel";

    const int reward = 550 * (level + 1);
    EXPECT_EQ(w.store().readInt("TotalCoins"), reward);
    EXPECT_EQ(w.store().readInt(m.unlock), level + 1);
    const std::string page = m.older ? "Canvas/CompletePanel/Page1/" : "Canvas/CompletePanel/";
    EXPECT_EQ(w.text(page + "TotalReward"), std::to_string(reward));
    EXPECT_EQ(w.text("Canvas/DrivingUI/HUD/CrashChances"), "3") << "a hurdle stands on the way";
    EXPECT_EQ(World::errors(), "");
}

INSTANTIATE_TEST_SUITE_P(AllLevels, ParkingLevels, ::testing::ValuesIn(allLevels()), caseName);

// Three hurdle hits leave the level running with no crash left; the fourth
// fails it. Night parking level 5 has a row of cones along its run-in and a
// parked car beside the spot on the same line.
TEST(ParkingLevelsFailure, FourthHurdleHitFailsTheLevel) {
    const ParkingMode& night = kModes[0];
    const int level = 5;
    const auto lv = content::layout(night.stem)["levels"][level];
    World w;
    ASSERT_NO_FATAL_FAILURE(startLevel(w, night, level));
    const std::size_t n = lv["route"].size();
    for (std::size_t k = 0; k + 1 < n; ++k) ASSERT_TRUE(w.driveTo("Level5/Route/G" + std::to_string(k)));
    const char* cones[] = {"Level5/Hurdles/H7", "Level5/Hurdles/H5", "Level5/Hurdles/H3"};
    const char* left[] = {"2", "1", "0"};
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(w.driveTo(cones[k])) << cones[k];
        EXPECT_EQ(w.text("Canvas/DrivingUI/HUD/CrashChances"), left[k]);
        EXPECT_FALSE(w.shown("Canvas/FailPanel"));
    }
    ASSERT_TRUE(w.throttleUntil([&] { return w.busFrozen(); }, 10)) << "the fourth hit never came";
    EXPECT_TRUE(w.shown("Canvas/MissionFailed"));
    EXPECT_FALSE(w.shown("Canvas/DrivingUI/HUD"));
    ASSERT_TRUE(w.until([&] { return w.shown("Canvas/FailPanel"); }, 2));
    EXPECT_FALSE(w.shown("Canvas/MissionFailed"));
    EXPECT_EQ(w.store().readInt("TotalCoins"), 0);
    EXPECT_EQ(w.store().readInt("NightPUnlock"), 0);
}
