// The driving scenes in the solid world: the bus stands on the ground of
// every scene, and the same drive gives the same positions every time.

#include <gtest/gtest.h>

#include <vector>

#include "ContentWorld.h"
#include "packages/bulletworld.h"

using content::World;

namespace {
struct Scene {
    const char* name;
    int mode;
};

// Opens a scene on its first level and lets the intro run for a while.
void openOn(World& w, const Scene& s) {
    w.store().writeInt("Mode", s.mode);
    w.store().writeInt("Level", 0);
    ASSERT_TRUE(w.open(s.name)) << w.e.lastSceneError();
    w.wait(0.5);
    // The older scenes stand almost still behind their instruction panel.
    if (w.shown("Canvas/HowToPlay/Ok")) w.click("Canvas/HowToPlay/Ok");
    w.wait(4);
}
}  // namespace

TEST(SolidContent, EveryDrivingSceneHasSolidGroundAndParts) {
    for (Scene s :
         {Scene{"Night Parking Lot", 1}, Scene{"Day Parking Lot", 2}, Scene{"BeachParking", 4},
          Scene{"Street Parking", 5}, Scene{"ParkingMode", 1}, Scene{"CareerMode", 3}, Scene{"Game_Play 2", 3}}) {
        SCOPED_TRACE(s.name);
        World w;
        ASSERT_NO_FATAL_FAILURE(openOn(w, s));
        eng::BulletWorld* solids = eng::BulletWorld::of(w.e);
        ASSERT_NE(solids, nullptr);
        EXPECT_GT(solids->staticCount(), 4u);  // ground, walls, kerbs, posts, parked cars
        EXPECT_GE(solids->bodyCount(), 1u);    // the bus at least
        eng::VehicleController* bus = w.bus();
        ASSERT_NE(bus, nullptr);
        EXPECT_NEAR(bus->node().position().y, 0, 0.05) << "the bus stands on the ground";
    }
}

TEST(SolidContent, TheSameDriveTwiceGivesTheSamePositions) {
    // Night level 5: a route, then three cones knocked about and a parked car.
    auto drive = [] {
        World w;
        w.store().writeInt("Mode", 1);
        w.store().writeInt("Level", 5);
        w.store().writeInt("NightPUnlock", 5);
        std::vector<eng::Vec3> seen;
        if (!w.open("Night Parking Lot")) return seen;
        w.until([&] { return w.shown("Canvas/DrivingUI/StartEngine"); }, 30);
        w.click("Canvas/DrivingUI/StartEngine");
        for (const char* to : {"Level5/Route/G0", "Level5/Route/G1", "Level5/Route/G2", "Level5/Hurdles/H7",
                               "Level5/Hurdles/H5", "Level5/Hurdles/H3"}) {
            w.driveTo(to);
            seen.push_back(w.bus()->node().position());
        }
        w.throttleUntil([&] { return w.busFrozen(); }, 10);
        seen.push_back(w.bus()->node().position());
        for (int k = 0; k < 8; ++k) seen.push_back(w.find("Level5/Hurdles/H" + std::to_string(k))->position());
        seen.push_back({static_cast<float>(w.e.time().frame), 0, 0});
        return seen;
    };
    std::vector<eng::Vec3> a = drive(), b = drive();
    ASSERT_EQ(a.size(), 16u);
    EXPECT_EQ(a, b);
    // The cones the bus drove at were knocked from where they stood.
    World fresh;
    ASSERT_TRUE(fresh.open("Night Parking Lot"));
    int moved = 0;
    for (int k = 0; k < 8; ++k) {
        eng::Vec3 stood = fresh.find("Level5/Hurdles/H" + std::to_string(k))->position();
        moved += eng::Vec3::distance(stood, a[7 + k]) > 0.5f;
    }
    EXPECT_GE(moved, 2);
}
