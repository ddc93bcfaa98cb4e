/*
 * Checks that a sound manager applies the stored on/off setting to the listener when it is
 * created, and that only the first one survives a scene change.
 */
#include "frontend/SoundManager.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/engine.h"

using namespace eng;
using game::SoundManager;

namespace {

void soundScene(Engine& en) { en.createNode("SoundManager")->add<SoundManager>(); }

// An empty stored value means that the key is absent, as on a first run; afterwards is what the
// store must hold once the scene is open.
struct SettingCase {
    std::optional<int> stored;
    int afterwards;
    bool paused;
};

class SoundManagerSettingTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(SoundManagerSettingTest, AppliesTheStoredSettingWhenCreated) {
    const SettingCase& c = GetParam();
    Engine e;
    if (c.stored) e.store().writeInt("SoundOnOrOff", *c.stored);
    // Starts from the opposite of the expected state, so a match proves that the manager set it.
    e.listener().paused = !c.paused;
    e.openScene("menu", soundScene);
    EXPECT_EQ(e.store().readInt("SoundOnOrOff"), c.afterwards);
    EXPECT_EQ(e.listener().paused, c.paused);
}

// A stored 2 is left as it is and pauses the sound just like 0.
INSTANTIATE_TEST_SUITE_P(Settings, SoundManagerSettingTest,
                         ::testing::Values(SettingCase{std::nullopt, 1, false},  // fresh install: on
                                           SettingCase{1, 1, false}, SettingCase{0, 0, true}, SettingCase{2, 2, true}));

TEST(SoundManagerTest, DuplicateStillAppliesTheSettingThenGoes) {
    Engine e;
    e.addScene("Menu", soundScene);
    e.addScene("Level", soundScene);
    e.openScene("Menu");
    SoundManager* kept = SoundManager::SoundInstance.get();
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->node().keptAcrossLoads());

    e.store().writeInt("SoundOnOrOff", 0);  // switched off elsewhere, pause not yet applied
    e.listener().paused = false;
    e.loadScene("Level");
    e.step(1.0 / 60);
    EXPECT_TRUE(e.listener().paused);
    // The first step loads the scene and applies the setting; by the end of this one the duplicate
    // must be gone.
    e.step(1.0 / 60);
    EXPECT_EQ(SoundManager::SoundInstance.get(), kept);
    EXPECT_EQ(e.findComponents<SoundManager>().size(), 1u);
}

}  // namespace
