/*
 * Drives a bus onto a mine and times what follows: the blast, the camera change, the spoken
 * messages and the fail panel. Minefield builds the scene and runs one frame; moveTo then puts a
 * body on the mine and steps the frame that reports the contact. From there the tests only step
 * the engine and watch nodes, narrator and log, with times measured in game time.
 */
#include <gtest/gtest.h>

#include "CareerTestWorld.h"
#include "gameplay/Bomb_Blast.h"
#include "packages/camshake.h"
#include "engine/log.h"
#include "engine/render.h"

using namespace eng;
using namespace careertest;

namespace {
struct Minefield {
    Engine e;
    Node *bus = nullptr, *mine = nullptr, *charge = nullptr, *blast = nullptr, *wreckCam = nullptr, *mainCam = nullptr,
         *fail = nullptr;
    CameraShaker* shaker = nullptr;
    Narrator narrator;
    Minefield() {
        e.openScene("Game_Play 2", [&](Engine& en) {
            makeAds(en);
            narrator = makeNarrator(en);
            bus = makeBus(en);
            blast = en.createNode("Blast");
            blast->add<Particles>();
            wreckCam = en.createNode("WreckCam");
            wreckCam->add<Camera>();
            mainCam = en.createNode("MainCam");
            mainCam->add<Camera>();
            shaker = mainCam->add<CameraShaker>();
            fail = en.createNode("FailPanel");
            // Hidden from the start, so that seeing it shown later proves the sequence reached its
            // end.
            fail->hide();
            mine = makeTrigger(en, "mine", {0, 0, 10});
            mine->add<MeshRenderer>();
            charge = en.createNode("charge", mine);
            mine->add<game::Bomb_Blast>([&](game::Bomb_Blast& b) {
                b.DestroyCam = wreckCam;
                b.Blast_Particels = blast;
                b.Fail_Penal = fail;
                b.Main_Cam = mainCam;
                b.CamShake = shaker;
            });
        });
        frames(e, 1);
    }
    // Counts the nodes of this name standing exactly on the mine. The originals are not placed
    // there, so only spawned copies are counted.
    int copiesOf(const std::string& name) const {
        int n = 0;
        for (Node* x : e.allNodes())
            if (x->name() == name && x->position() == Vec3{0, 0, 10}) ++n;
        return n;
    }
};
}  // namespace

TEST(Bomb_Blast, BlowsUpTheBusAndFailsTheLevelOnItsTimetable) {
    Minefield m;
    // Same body as the bus but without the "Player" tag; driving it onto the mine must leave the
    // charge in place.
    Node* other = makeBus(m.e, {30, 0, 0}, "Untagged");
    moveTo(m.e, other, {0, 0, 10});
    EXPECT_TRUE(m.charge->shown());  // only the bus sets it off

    Log::clear();
    moveTo(m.e, m.bus, {0, 0, 10});
    // Taken after the contact frame, so the times below count from the moment the mine went off.
    const double t0 = m.e.time().gameTime;
    EXPECT_FALSE(m.bus->get<BoxCollider>()->enabled());
    EXPECT_FALSE(m.mine->get<MeshRenderer>()->enabled());
    EXPECT_FALSE(m.charge->shown());
    // Only the renderer and the charge go at once; the mine's node is still active while the
    // sequence runs on.
    EXPECT_TRUE(m.mine->activeInTree());

    // Each time is recorded once, when its event is first seen. An event that does not happen
    // stays at -1 and fails its check below.
    struct Seen {
        double busGone = -1, blast = -1, shake = -1, camOff = -1, wreck = -1, panel = -1;
        std::vector<std::pair<std::string, double>> voices;
    } seen;
    // 500 frames of 0.02 s give 10 s, enough for the last event at 8.2 s, and keep the loop finite
    // if the panel does not come.
    for (int i = 0; i < 500 && seen.panel < 0; ++i) {
        frames(m.e, 1);
        double t = m.e.time().gameTime - t0;
        if (seen.busGone < 0 && !m.bus->shown()) seen.busGone = t;
        if (seen.blast < 0 && m.copiesOf("Blast") == 1) seen.blast = t;
        if (seen.shake < 0 && m.shaker->shakeCount() == 1) seen.shake = t;
        if (seen.camOff < 0 && !m.mainCam->get<Camera>()->enabled()) seen.camOff = t;
        if (seen.wreck < 0 && m.copiesOf("WreckCam") == 1) seen.wreck = t;
        if (seen.panel < 0 && m.fail->shown()) seen.panel = t;
        int before = m.narrator.seen;
        m.narrator.collect();
        // A changed count means collect() has just added a clip, so the last entry is the new
        // voice.
        if (m.narrator.seen != before) seen.voices.emplace_back(m.narrator.played.back(), t);
    }
    // Events are only seen at frame ends, so each may be off by one frame; the small extra absorbs
    // rounding.
    const double f = kFrame + 1e-6;
    EXPECT_NEAR(seen.busGone, 0.2, f);
    EXPECT_NEAR(seen.blast, 0.2, f);
    EXPECT_NEAR(seen.shake, 0.2, f);
    EXPECT_NEAR(seen.camOff, 1.2, f);
    EXPECT_NEAR(seen.wreck, 1.2, f);
    // The stages add up: 0.2 s to the blast, 1 s more to the camera change at 1.2 s, then 7 s to
    // the panel.
    EXPECT_NEAR(seen.panel, 8.2, f);
    const Shake& s = m.shaker->lastShake();
    EXPECT_EQ((std::vector<float>{s.magnitude, s.roughness, s.fadeIn, s.fadeOut}), (std::vector<float>{1, 8, 0.4f, 4}));
    // "Oh no Level Failed", then "You Busted Avoid Mines!" three seconds later.
    ASSERT_EQ(seen.voices.size(), 2u);
    EXPECT_EQ(seen.voices[0].first, "LevelFailed");
    // The voice is expected one frame after the camera change, hence the added kFrame.
    EXPECT_NEAR(seen.voices[0].second, 1.2 + kFrame, f);
    EXPECT_EQ(seen.voices[1].first, "YouBusted");
    EXPECT_NEAR(seen.voices[1].second, 4.2 + kFrame, f);
    EXPECT_EQ(m.narrator.text->text(), "You Busted Avoid Mines!");
    EXPECT_TRUE(Log::has("ShowBanner2: TopRight"));
    EXPECT_TRUE(Log::has("ShowBanner: BottomRight"));
    EXPECT_FALSE(Log::has(LogLevel::Error, "AdsScript instance missing"));
    // Failing pays no coins and stores no level.
    EXPECT_TRUE(m.e.store().readInt("TotalCoins") == 0 && !m.e.store().hasKey("Level"));
}

TEST(Bomb_Blast, APauseStretchesTheSequence) {
    Minefield m;
    moveTo(m.e, m.bus, {0, 0, 10});
    // The time scale drops after the contact, so the sequence is already under way. Ten seconds at
    // this scale are only 0.0001 s of game time, far short of the first stage at 0.2 s.
    m.e.setTimeScale(0.00001f);
    m.e.stepSeconds(10, kFrame);
    EXPECT_TRUE(m.bus->shown());
    EXPECT_FALSE(m.fail->shown());
    m.e.setTimeScale(1);
    // 8.3 s at normal speed is just past the 8.2 s the whole sequence needs.
    m.e.stepSeconds(8.3, kFrame);
    EXPECT_TRUE(m.fail->shown());
}
