/*
 * Opens a one-node scene whose label counts up to its own number, then steps the engine and checks
 * the result frame by frame. Counter puts the label, the sound and TextCount on the same node; the
 * tests read the label text, the sound's state and whether TextCount is still attached. The log is
 * shared by all scenes, so Counter clears it first and later log checks see only the current case.
 */
#include "frontend/TextCount.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"

using namespace eng;
using game::TextCount;

namespace {

struct Counter {
    Engine e;
    Node* node = nullptr;
    UiText* label = nullptr;
    AudioSource* tick = nullptr;

    explicit Counter(const std::string& text) {
        Log::clear();
        e.openScene("win", [&](Engine& en) {
            node = en.createNode("Coins");
            // The number has to be on the label before the scene runs, because the count takes its
            // end value from this text.
            label = node->add<UiText>([&](UiText& t) { t.setText(text); });
            tick = node->add<AudioSource>();
            node->add<TextCount>();
        });
    }
    // The component's presence serves as the running flag: it is gone from the node once the count
    // has ended.
    bool counting() const { return node->get<TextCount>() != nullptr; }
};

TEST(TextCountTest, CountsUpTheLastFiftyOnePerFrameWithLoopingSound) {
    Counter c("1000");
    c.e.step(1.0 / 60);
    EXPECT_TRUE(Log::has(LogLevel::Info, "Counter Start : 1000"));
    // 1000 - 50 = 950 is the first value shown, and the next fifty frames add one each, from 951
    // to 1000.
    EXPECT_EQ(c.label->text(), "950");
    EXPECT_TRUE(c.tick->isPlaying());
    EXPECT_TRUE(c.tick->loop);
    for (int v = 951; v <= 1000; ++v) {
        c.e.step(1.0 / 60);
        ASSERT_EQ(c.label->text(), std::to_string(v));
        ASSERT_TRUE(c.counting());
    }
    c.e.step(1.0 / 60);  // the frame after the last value ends the count
    EXPECT_EQ(c.label->text(), "1000");
    EXPECT_FALSE(c.counting());
    EXPECT_FALSE(c.tick->isPlaying());
    EXPECT_FALSE(c.tick->loop);
    EXPECT_FALSE(c.tick->enabled());
    // One play for the whole count: the sound loops instead of being started again for each value.
    EXPECT_EQ(c.tick->playCount(), 1);
}

struct LabelCase {
    const char* name;
    const char* text;
    const char* shownAfterFirstFrame;
    bool stillCounting;
    bool rejected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LabelCase; failures then print the case name instead of raw bytes.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class TextCountLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(TextCountLabelTest, FirstFrame) {
    const LabelCase& lc = GetParam();
    Counter c(lc.text);
    c.e.step(1.0 / 60);
    EXPECT_EQ(c.label->text(), lc.shownAfterFirstFrame);
    EXPECT_EQ(c.counting(), lc.stillCounting);
    bool warned = false;
    for (const auto& l : Log::lines()) warned |= l.level == LogLevel::Warning;
    EXPECT_EQ(warned, lc.rejected);
    if (lc.rejected) {
        EXPECT_EQ(c.tick->playCount(), 0);  // nothing started for a label it cannot count
        EXPECT_FALSE(Log::has("Counter Start : 0"));
    }
    // Sixty frames outlast the longest count here: "51" shows 1, needs fifty more frames to reach
    // 51 and one more to end.
    c.e.stepFrames(60);
    EXPECT_FALSE(c.counting());
}

// 51 - 50 = 1 and 75 - 50 = 25 leave something to count, while 50, 40 and -3 are shown unchanged
// and end at once without a warning. The names become test names, so they must be unique and free
// of blanks.
INSTANTIATE_TEST_SUITE_P(Labels, TextCountLabelTest,
                         ::testing::Values(LabelCase{"FiftyOneCountsFromOne", "51", "1", true, false},
                                           LabelCase{"FiftyShowsAtOnce", "50", "50", false, false},
                                           LabelCase{"FortyShowsAtOnce", "40", "40", false, false},
                                           LabelCase{"Negative", "-3", "-3", false, false},
                                           LabelCase{"BlanksAndSign", " +75 ", "25", true, false},
                                           LabelCase{"Word", "abc", "abc", false, true},
                                           LabelCase{"TrailingLetters", "12a", "12a", false, true},
                                           LabelCase{"Empty", "", "", false, true},
                                           LabelCase{"Fraction", "1.5", "1.5", false, true},
                                           LabelCase{"TooLarge", "99999999999", "99999999999", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
