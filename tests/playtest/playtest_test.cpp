// The playtest language: lines it refuses, the checks and set-ups scripts use,
// and recorded sessions that replay to the same end.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/overlay.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "packages/videoads.h"
#include "playtest/playtest.h"
#include "playtest/recorder.h"

using namespace eng;

namespace {

// A small game: a button that shows a video ad and counts clicks, a scroll
// view, and a probe that counts frames with W held and writes the clock.
struct Counter : Component {
    // Input is read in the frame callback, so wFrames counts frames rather than time: it matches
    // in a replay only if the same number of frames runs while W is down.
    void onFrame() override {
        Engine& e = engine();
        if (e.input().keyHeld(Key::W)) e.store().writeInt("wFrames", e.store().readInt("wFrames") + 1);
        if (e.input().primaryWentDown()) e.store().writeInt("taps", e.store().readInt("taps") + 1);
        // The remainder keeps the milliseconds below 1000000000, which fits a 32-bit integer:
        // 1700000123456 ms is stored as 123456. Since the value follows the clock, a replay must
        // reproduce the recorded time to end with the same store.
        e.store().writeInt("clockMs", static_cast<std::int32_t>((e.clock().now().utcMicros / 1000) % 1000000000));
    }
};

// Only registers the scene; its nodes are made when the scene is opened, so callers still have to
// call openScene.
void buildGame(Engine& e) {
    e.addScene("Game", [](Engine& en) {
        Node* root = en.createNode("Canvas");
        root->add<Counter>();
        Node* b = en.createNode("Watch", root);
        // The click is counted at once, while the ad's outcome arrives through the callback and is
        // stored as the number of its ShowResult.
        b->add<UiButton>()->listeners.push_back([] {
            ProgressStore& s = engine().store();
            s.writeInt("clicks", s.readInt("clicks") + 1);
            videoAds().show("rewarded", [](ShowResult r) { engine().store().writeInt("video", static_cast<int>(r)); });
        });
        Node* view = en.createNode("List", root);
        // The content is made before the scroll view is added, because the view's set-up lambda
        // captures the finished rect pointer.
        Node* content = en.createNode("Content", view);
        auto* rect = content->add<UiRect>();
        view->add<UiScrollView>([rect](UiScrollView& v) {
            v.content = rect;
            v.vertical = true;
        });
        Node* car = en.createNode("Car");
        car->setPosition({1, 2, 3});
    });
}

// The runner is built from e, so e must stay declared above it. The constructor clears the log
// before opening the scene, which keeps lines of earlier tests out of the log checks.
struct PlaytestTest : ::testing::Test {
    Engine e;
    PlaytestRunner runner{e};
    PlaytestTest() {
        Log::clear();
        buildGame(e);
        e.openScene(0);
    }
    PlaytestResult run(const std::string& text) { return runner.runText(text, "t.play"); }
};

}  // namespace

TEST_F(PlaytestTest, LinesOutOfRangeAreRefusedWithTheirLine) {
    struct Case {
        const char* line;
        const char* reason;
    };
    // The huge numbers fail in different ways: 99999999999999999999 is past the 64-bit integer
    // range, while 1e300 is a valid double but far too large as a length of time. Both must end in
    // the same refusal.
    const Case cases[] = {
        {"video finished 100000000000", "is not a count from 1 to 10000"},
        {"clock +", "\"+\" is not a clock change"},
        {"clock -h", "\"-h\" is not a clock change"},
        {"wait 1000000000000", "too long a wait"},
        {"wait 99999999999999999999", "too long a wait"},
        {"wait 1e300s", "too long a wait"},
        {"wait-until scene Nowhere within 1e300s", "too long a wait"},
        {"drive-to Car within 1e12s", "too long a wait"},
        {"step 0.02 x0", "usage: step SECONDS [xN]"},
        {"step 5", "usage: step SECONDS [xN]"},
        {"touches 1 2 3", "usage: touches"},
        {"touches 1 0 0 sideways 0 0", "is not a touch phase"},
        {"expect position Car 1 2", "usage: expect position PATH X Y Z [within R]"},
        {"expect enabled Canvas", "usage: expect enabled PATH:Type"},
        {"expect enabled Canvas:NoSuchType", "no component type \"NoSuchType\""},
        {"session begin", "must come first"},
        {"ui click Nowhere/Button", "no object at \"Nowhere/Button\""},
    };
    for (const Case& c : cases) {
        PlaytestResult r = run(std::string("note ok\n") + c.line + "\n");
        EXPECT_FALSE(r.ok) << c.line;
        EXPECT_EQ(r.line, 2) << c.line;
        EXPECT_NE(r.message.find(c.reason), std::string::npos) << c.line << "\n" << r.message;
    }
}

TEST_F(PlaytestTest, ChecksOfWhatAPlayerSees) {
    e.listener().volume = 0.25f;
    e.setTimeScale(0.5f);
    e.service<OverlayLabels>().add(e.time().frame + 1, {0, 0, 10, 10, 10, {}, "16.7 ms (60 fps)"});
    // The car stands at 1 2 3, so asking for 3.5 is off by 0.5 and passes within 0.6. The raw
    // string begins with a line break, so the script also has a blank first line. hide and show
    // are actions, which leaves eight expectations to count.
    PlaytestResult r = run(R"PT(
expect position Car 1 2 3
expect position Car 1 2 3.5 within 0.6
expect volume 0.25
expect timescale 0.5
expect label "16.7 ms (60 fps)"
expect enabled Canvas/Watch:UiButton
hide Canvas
expect hidden Canvas
show Canvas
expect shown Canvas
)PT");
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.expectations, 8);
    // These run against the state the script above left behind. Looking for "expected" tells a
    // check that failed from a line that was refused for its form.
    for (const char* failing : {"expect position Car 1 2 4", "expect volume 1", "expect timescale 1",
                                "expect label \"other\"", "expect disabled Canvas/Watch:UiButton"}) {
        PlaytestResult f = run(failing);
        EXPECT_FALSE(f.ok) << failing;
        EXPECT_NE(f.message.find("expected"), std::string::npos) << f.message;
    }
    // Switches off the component and leaves its node shown, which is why the check names a type
    // after the path.
    e.findByPath("Canvas/Watch")->get<UiButton>()->setEnabled(false);
    EXPECT_TRUE(run("expect disabled Canvas/Watch:UiButton").ok);
}

TEST_F(PlaytestTest, MarksOrderAndCountLogLines) {
    // note logs its text after "playtest: ". A plain log check also finds lines from before the
    // mark, whereas log-since-mark looks only at those after it.
    PlaytestResult r = run(R"PT(
note "before"
mark
note "after"
note "after"
expect log-since-mark "playtest: after"
expect log-count "playtest: after" = 2
expect log "playtest: before"
)PT");
    EXPECT_TRUE(r.ok) << r.message;
    PlaytestResult f = run("mark\nexpect log-since-mark \"playtest: before\"\n");
    EXPECT_FALSE(f.ok);
    EXPECT_NE(f.message.find("not logged since the mark"), std::string::npos) << f.message;
    EXPECT_FALSE(run("expect log-count \"playtest: after\" = 3").ok);
}

TEST_F(PlaytestTest, DragMovesAScrollViewsContentOverTime) {
    const std::uint64_t before = e.time().frame;
    // Half a second in 30 frames is 1/60 s a frame, so the content moves by -4 a frame on average.
    // The exact comparison below also means that letting go adds no further movement.
    PlaytestResult r = run("drag Canvas/List 0 -120 over 0.5s\n");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(e.findByPath("Canvas/List/Content")->get<UiRect>()->anchoredPosition.y, -120);
    EXPECT_EQ(e.time().frame - before, 31u);  // 30 frames of dragging, one to let go
}

// Records a session on one engine, then replays the file on a second one. The script's own
// expectations decide whether the replay reached the same end.
TEST(RecordedSession, ReplaysToTheSameStoreAndScene) {
    const auto path = std::filesystem::temp_directory_path() / "busgame-recorded-session.play";
    // Declared outside the block so the text outlives the first engine, which is gone before the
    // second is made. The game's listeners use the global engine(), so the two must not overlap.
    std::string script;
    {
        // The player: holds W for a while, taps, clicks the ad button (the
        // network decides "skipped"), and plays frames of uneven length.
        Log::clear();
        Engine e;
        buildGame(e);
        // Written before recording starts, so the recorder has to save the store's starting values
        // as well as later changes.
        e.store().writeInt("coins", 40);
        SessionRecorder rec;
        std::string error;
        ASSERT_TRUE(rec.start(e, path.string(), error)) << error;
        // The scene is opened after the recorder has started, so that the opening belongs to the
        // recorded session.
        ASSERT_TRUE(e.openScene(0));
        e.input().pressKey(Key::W);
        for (int i = 0; i < 10; ++i) e.step(1.0 / 60);
        e.input().releaseKey(Key::W);
        // A frame of another length, which cannot be folded into the run of equal steps before it.
        e.step(0.021);
        e.input().tap({100, 200});
        e.step(1.0 / 60);
        // Must be queued before the click, because the click's listener asks for the ad.
        videoAds().nextResults.push_back(ShowResult::Skipped);
        e.findByPath("Canvas/Watch")->get<UiButton>()->click();
        for (int i = 0; i < 5; ++i) e.step(1.0 / 30);
        rec.finish();
        EXPECT_EQ(e.store().readInt("wFrames"), 10);
        EXPECT_EQ(e.store().readInt("taps"), 1);
        EXPECT_EQ(e.store().readInt("video"), static_cast<int>(ShowResult::Skipped));
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        script = ss.str();
    }
    // The ad's outcome is set up before the click that showed it.
    EXPECT_LT(script.find("video skipped"), script.find("ui click \"Canvas/Watch\"")) << script;
    // The ten equal frames become one line, and the time step is written with enough digits to
    // read back as the same double. A rounded step would let the replay drift.
    EXPECT_NE(script.find("step 0.016666666666666666 x10"), std::string::npos) << script;
    EXPECT_NE(script.find("expect key \"coins\" = 40"), std::string::npos) << script;

    // Replayed on another store that holds other values: the same end.
    Engine e;
    buildGame(e);
    // Both values must give way to the recorded store: coins has to be 40 for the script's
    // expectation to pass, and stale, absent from the recording, has to be removed.
    e.store().writeInt("coins", 999);
    e.store().writeInt("stale", 1);
    ASSERT_TRUE(PlaytestRunner::isSessionFile(path.string()));
    PlaytestRunner runner(e);
    PlaytestResult r = runner.runFile(path.string());
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_FALSE(e.store().hasKey("stale"));
    EXPECT_EQ(e.store().readInt("video"), static_cast<int>(ShowResult::Skipped));
    std::filesystem::remove(path);
}
