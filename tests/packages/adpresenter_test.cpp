// Ads a player watches in a window: the presenter decides the outcome, a
// script's queued result still wins, offline networks fail, and a recorded
// session keeps the player's choice where a replay needs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/ui.h"
#include "packages/adpresenter.h"
#include "packages/mobileads.h"
#include "packages/videoads.h"
#include "playtest/playtest.h"
#include "playtest/recorder.h"

using namespace eng;

namespace {

// A player who takes `frames` frames over each ad and then does `outcome`.
struct ScriptedPlayer : AdPresenter {
    // It is read when an ad ends, not when it starts, so a test may change it while an ad is still
    // showing.
    AdOutcome outcome = AdOutcome::Watched;
    int frames = 5;
    std::vector<AdShowRequest> seen;
    // Each entry holds the ticks left and the callback that reports the outcome. The count is
    // copied from `frames` when the ad is presented, so later changes to `frames` affect new ads
    // only.
    std::vector<std::pair<int, std::function<void(AdOutcome)>>> showing;
    void present(const AdShowRequest& r, std::function<void(AdOutcome)> done) override {
        seen.push_back(r);
        showing.emplace_back(frames, std::move(done));
    }
    // Called once per frame by the test.
    void tick() {
        for (auto it = showing.begin(); it != showing.end();) {
            // The count drops before it is tested: 5 goes 4, 3, 2, 1, 0 and the ad ends on the
            // fifth tick. A count of 0 or 1 ends on the first.
            if (--it->first <= 0) {
                // The callback is moved out first because erase destroys the entry that holds it.
                auto done = std::move(it->second);
                it = showing.erase(it);
                done(outcome);
            } else {
                ++it;
            }
        }
    }
};

struct AdPresenterTest : ::testing::Test {
    Engine e;
    ScriptedPlayer player;
    std::vector<std::string> events;
    AdPresenterTest() { setAdPresenter(&player); }
    ~AdPresenterTest() override {
        // The presenter is a plain pointer to a member of this fixture, so it must be unset before
        // `player` is destroyed. The offline switch is put back as well, so that a test which sets
        // it does not affect the next one.
        setAdPresenter(nullptr);
        setAdsOffline(false);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The engine steps before the player ticks, so an ad presented during a step already
            // uses up one of its frames in that same round.
            e.step(1.0 / 60);
            player.tick();
        }
    }
    std::shared_ptr<RewardedAd> loadedRewarded() {
        auto ad = RewardedAd::Create("unit");
        // The callbacks write to the fixture's one list, so a test sees the order of events across
        // every ad it makes. The amount is cut to a whole number to keep the expected strings
        // simple.
        ad->OnUserEarnedReward = [this](const Reward& r) { events.push_back("reward:" + std::to_string(int(r.Amount))); };
        ad->OnAdClosed = [this] { events.push_back("closed"); };
        ad->OnAdFailedToShow = [this](const std::string& m) { events.push_back("failed:" + m); };
        ad->OnAdFailedToLoad = [this](const std::string& m) { events.push_back("failedToLoad:" + m); };
        ad->LoadAd(AdRequest::Builder().Build());
        // A load answers on a later frame, never inside LoadAd, so one step is needed before the
        // ad can be shown. With ads offline the same step delivers the failure, and the ad
        // returned is not loaded.
        frames(1);
        return ad;
    }
};

}  // namespace

TEST_F(AdPresenterTest, TheVideoResultIsWhatThePlayerDid) {
    struct Case {
        AdOutcome did;
        ShowResult result;
    };
    // Four outcomes map onto three results: closing a video early counts as skipping it.
    for (Case c : {Case{AdOutcome::Watched, ShowResult::Finished}, Case{AdOutcome::Skipped, ShowResult::Skipped},
                   Case{AdOutcome::ClosedEarly, ShowResult::Skipped}, Case{AdOutcome::Failed, ShowResult::Failed}}) {
        player.outcome = c.did;
        std::vector<ShowResult> got;
        videoAds().show("video", [&](ShowResult r) { got.push_back(r); });
        // At most four of the five ticks have passed here, so no result may have arrived. The next
        // two frames cover the fifth tick and leave one to spare. They also make the callback run
        // before `got`, which it holds by reference, goes out of scope.
        frames(4);
        EXPECT_TRUE(got.empty());  // still watching
        frames(2);
        EXPECT_EQ(got, std::vector<ShowResult>{c.result});
    }
    EXPECT_EQ(player.seen.back().kind, AdShowRequest::Kind::Video);
}

TEST_F(AdPresenterTest, AScriptsQueuedResultWinsOverThePresenter) {
    // The player is left on Watched, which would give Finished, so Skipped can only have come from
    // the queue.
    videoAds().nextResults.push_back(ShowResult::Skipped);
    std::vector<ShowResult> got;
    videoAds().show("video", [&](ShowResult r) { got.push_back(r); });
    frames(1);
    EXPECT_EQ(got, std::vector<ShowResult>{ShowResult::Skipped});
    EXPECT_TRUE(player.seen.empty());
}

TEST_F(AdPresenterTest, RewardedAdPaysOnlyWhenWatchedToTheEnd) {
    auto ad = loadedRewarded();
    ad->Show();
    frames(6);
    // The reward must come before the close. 10 is the amount paid when the test configures no
    // reward.
    EXPECT_EQ(events, (std::vector<std::string>{"reward:10", "closed"}));
    // A rewarded ad is handed to the presenter as one that may not be skipped.
    EXPECT_FALSE(player.seen.back().skippable);
    events.clear();
    player.outcome = AdOutcome::ClosedEarly;
    // A second ad is loaded because a rewarded ad plays only once.
    ad = loadedRewarded();
    ad->Show();
    frames(6);
    EXPECT_EQ(events, (std::vector<std::string>{"closed"}));
}

TEST_F(AdPresenterTest, OfflineNetworksFailToLoadAndToShow) {
    // This must come before the load, since the test expects the load itself to fail.
    setAdsOffline(true);
    auto ad = loadedRewarded();
    EXPECT_EQ(events, (std::vector<std::string>{std::string("failedToLoad:") + kOfflineMessage}));
    std::vector<ShowResult> got;
    videoAds().show("video", [&](ShowResult r) { got.push_back(r); });
    frames(1);
    EXPECT_EQ(got, std::vector<ShowResult>{ShowResult::Failed});
    // Neither the failed load nor the failed video may reach the presenter.
    EXPECT_TRUE(player.seen.empty());
}

TEST_F(AdPresenterTest, ARecordingPutsThePlayersChoiceBeforeTheShowAndReplaysIt) {
    const auto path = std::filesystem::temp_directory_path() / "busgame-ad-session.play";
    // The game: a button that shows a video and writes down what came back, and when.
    auto game = [](Engine& en) {
        en.addScene("Ads", [](Engine& s) {
            s.createNode("Watch")->add<UiButton>()->listeners.push_back([] {
                videoAds().show("video", [](ShowResult r) {
                    engine().store().writeInt("result", static_cast<int>(r));
                    engine().store().writeInt("at", static_cast<int>(engine().time().frame));
                });
            });
        });
    };
    game(e);
    SessionRecorder rec;
    std::string error;
    // Recording starts before the scene is opened, so the script covers the session from its
    // beginning.
    ASSERT_TRUE(rec.start(e, path.string(), error)) << error;
    ASSERT_TRUE(e.openScene(0));
    frames(2);
    player.outcome = AdOutcome::Skipped;
    e.findByPath("Watch")->get<UiButton>()->click();
    // Eight frames outlast the five-tick ad, so the result is in the store before the recording is
    // finished.
    frames(8);
    rec.finish();
    EXPECT_EQ(e.store().readInt("result"), static_cast<int>(ShowResult::Skipped));
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string script = ss.str();
    // The choice is known only after the click, yet its line must stand before it: a replay needs
    // the result queued by the time the click shows the video. If the video line were missing,
    // find would give npos, the largest value, and this would fail too.
    EXPECT_LT(script.find("video skipped after 6"), script.find("ui click \"Watch\"")) << script;

    // The replay has no presenter: the recorded result arrives on the same frame.
    setAdPresenter(nullptr);
    Engine replay;
    game(replay);
    PlaytestRunner runner(replay);
    PlaytestResult r = runner.runText(script, "replay");
    EXPECT_TRUE(r.ok) << r.message << "\n" << script;
    std::filesystem::remove(path);
}
