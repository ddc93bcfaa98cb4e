/*
 * Checks the narrator that turns message numbers into a voice clip, a typed sentence, or a
 * background or footstep sound, after a wait given by the caller. The fixture builds the three
 * audio sources and a hidden panel whose typewriter picks up its sentence when the panel is shown.
 * PlaySound() only queues the message; the tests then step the clock to just before and just after
 * the wait ends. Waits overlap freely, follow the scaled game time and are dropped when the
 * narrator's node is hidden.
 */
#include <gtest/gtest.h>

#include <string>

#include "gameplay/GamePlay_Sound_Manager.h"
#include "gameplay/TW_Regular.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/ui.h"

using namespace eng;
using game::GamePlay_Sound_Manager;
using game::TW_Regular;

namespace {
// A narrator with its three sources and the message panel holding a typewriter.
struct GamePlay_Sound_ManagerTest : ::testing::Test {
    Engine e;
    GamePlay_Sound_Manager* gm = nullptr;
    AudioSource *voice = nullptr, *background = nullptr, *steps = nullptr;
    Node* panel = nullptr;
    UiText* text = nullptr;
    TW_Regular* tw = nullptr;

    void SetUp() override {
        e.openScene("Game_Play", [&](Engine& en) {
            panel = en.createNode("MessagePanel");
            panel->hide();
            Node* t = en.createNode("MessageText", panel);
            text = t->add<UiText>();
            tw = t->add<TW_Regular>();
            Node* sounds = en.createNode("Sounds");
            voice = en.createNode("Voice", sounds)->add<AudioSource>();
            background = en.createNode("Background", sounds)->add<AudioSource>();
            steps = en.createNode("Steps", sounds)->add<AudioSource>();
            gm = sounds->add<GamePlay_Sound_Manager>([&](GamePlay_Sound_Manager& g) {
                Assets& a = en.assets();
                g.StartMsg = a.clip("start");
                g.PickSoldier = a.clip("pick");
                g.GotoDropLocation = a.clip("goto");
                g.DropsSoldiers = a.clip("drops");
                g.GoodJobDriver = a.clip("goodjob");
                g.YouBusted = a.clip("busted");
                g.LevelFailed = a.clip("failed");
                g.Notisfications = voice;
                g.BackgroundSounds = background;
                g.FootStepsSounds = steps;
                g.TypewriterObj = panel;
                g.TypewriterText = text;
            });
        });
    }
    void frame() { e.step(1.0 / 60); }
};
}  // namespace

TEST_F(GamePlay_Sound_ManagerTest, BackgroundStartsFiveSecondsAfterCreation) {
    EXPECT_EQ(GamePlay_Sound_Manager::instance.get(), gm);
    // The two steps end at 4.9 s, just short of the 5 s wait, and the next one at 5.1 s. The panel
    // is shown in between so that there is something for message 6 to hide.
    e.stepSeconds(4.8);
    panel->show();
    e.stepSeconds(0.1);
    EXPECT_FALSE(background->isPlaying());
    EXPECT_TRUE(panel->shown());
    e.stepSeconds(0.2);
    EXPECT_TRUE(background->isPlaying());
    EXPECT_FALSE(panel->shown());  // message 6 hides the panel too
    EXPECT_EQ(voice->playCount(), 0);
}

TEST_F(GamePlay_Sound_ManagerTest, EachMessagePlaysItsVoiceAndTypesItsSentence) {
    struct Case {
        int nots;
        const char* clip;
        const char* sentence;
    };
    // Numbers 6 and 9 are left out because they type no sentence: they start the background and
    // the footsteps, and both hide the panel.
    const Case cases[] = {
        {1, "start", "Hey Driver reach On the Pickup Location."},
        {2, "pick", "Wait for pick soldiers."},
        {3, "goto", "Goto the drop location."},
        {4, "drops", "Droping Soldiers."},
        {5, "goodjob", "Good job driver."},
        {7, "busted", "You Busted Avoid Mines!"},
        {8, "failed", "Oh no Level Failed"},
    };
    for (const Case& c : cases) {
        // The narrator is shared by all the cases, so plays are counted relative to the start of
        // each case.
        int plays = voice->playCount();
        gm->PlaySound(c.nots, 2);
        e.stepSeconds(1.9);
        EXPECT_EQ(voice->playCount(), plays) << c.nots;
        e.stepSeconds(0.2);
        EXPECT_EQ(voice->playCount(), plays + 1) << c.nots;
        ASSERT_NE(voice->clip, nullptr);
        EXPECT_EQ(voice->clip->name, c.clip);
        EXPECT_TRUE(panel->shown()) << c.nots;
        // The typewriter took the sentence when the panel came up.
        EXPECT_EQ(tw->ORIGINAL_TEXT, c.sentence);
        // Gives the typewriter time to finish. In the first case this wait runs from 2.1 s to 5.1
        // s and takes in the automatic message 6, which hides the panel; that is why the panel is
        // checked before it.
        e.stepSeconds(3);
        EXPECT_EQ(text->text(), c.sentence);
    }
}

TEST_F(GamePlay_Sound_ManagerTest, ZeroWaitLastsUntilTheNextFrame) {
    gm->PlaySound(3, 0);
    EXPECT_FALSE(panel->shown());
    EXPECT_EQ(voice->playCount(), 0);
    frame();
    EXPECT_TRUE(panel->shown());
    EXPECT_EQ(voice->playCount(), 1);
}

TEST_F(GamePlay_Sound_ManagerTest, FootstepsNowAndPickupSentenceASecondLater) {
    gm->PlaySound(4, 0);
    frame();
    ASSERT_TRUE(panel->shown());
    // Two waits run side by side: message 9, queued second, is due first and does not cancel
    // message 2. After it come 0.017 + 0.9 s, still under the 1 s wait, and then 0.15 s more,
    // which passes it.
    gm->PlaySound(2, 1);
    gm->PlaySound(9, 0);
    frame();
    EXPECT_TRUE(steps->isPlaying());
    EXPECT_FALSE(panel->shown());  // 9 hides the sentence still on screen
    e.stepSeconds(0.9);
    EXPECT_FALSE(panel->shown());
    e.stepSeconds(0.15);
    EXPECT_TRUE(panel->shown());
    EXPECT_EQ(tw->ORIGINAL_TEXT, "Wait for pick soldiers.");
    EXPECT_EQ(voice->clip->name, "pick");
}

TEST_F(GamePlay_Sound_ManagerTest, UnknownNumbersOnlyHideThePanel) {
    panel->show();
    // Values on both sides of the known range 1 to 9, and a negative one. The panel is shown again
    // after each so that the next has something to hide.
    for (int n : {0, 10, -3}) {
        gm->PlaySound(n, 0);
        frame();
        EXPECT_FALSE(panel->shown()) << n;
        panel->show();
    }
    EXPECT_EQ(voice->playCount(), 0);
    EXPECT_EQ(steps->playCount(), 0);
}

TEST_F(GamePlay_Sound_ManagerTest, WaitsCrawlWhilePausedAndEndWithTheNarrator) {
    gm->PlaySound(1, 1);
    // Five real seconds become 0.00005 s of game time, so the 1 s wait has barely begun. Once the
    // scale is back to 1, the 2 s step would be long enough, and only the hidden node explains the
    // silence.
    e.setTimeScale(0.00001f);
    e.stepSeconds(5);
    EXPECT_EQ(voice->playCount(), 0);
    e.setTimeScale(1);
    gm->node().hide();
    e.stepSeconds(2);
    EXPECT_EQ(voice->playCount(), 0);
    EXPECT_FALSE(background->isPlaying());
}

TEST_F(GamePlay_Sound_ManagerTest, MissingVoiceSourceIsLoggedAndTheSentenceStillShows) {
    Log::clear();
    // The voice source is not a precondition for the sentence: its absence is reported and the
    // panel still comes up with the right text.
    gm->Notisfications.reset();
    gm->PlaySound(5, 0);
    frame();
    EXPECT_TRUE(Log::has(LogLevel::Error, "Missing reference: GamePlay_Sound_Manager.Notisfications"));
    EXPECT_TRUE(panel->shown());
    EXPECT_EQ(tw->ORIGINAL_TEXT, "Good job driver.");
}
