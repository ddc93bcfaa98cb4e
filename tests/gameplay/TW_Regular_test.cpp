/*
 * Exercises a typewriter component inside a running engine and, for the string building, by direct
 * calls. The fixture puts a Text under a Panel, steps frames of 1/60 s and collects the distinct
 * strings that appear, so a whole run can be compared with a list. A tick draws the text for the
 * current index and then moves the index on, which is why the index ends one past the text length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/TW_Regular.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "engine/utf8.h"

using namespace eng;
using game::TW_Regular;

namespace {
struct TW_RegularTest : ::testing::Test {
    Engine e;
    Node* panel = nullptr;
    UiText* text = nullptr;
    TW_Regular* tw = nullptr;

    // The text is set before the typewriter is added, because the typewriter captures and blanks
    // it as the scene opens. Calling this again points panel, text and tw at the new scene's
    // objects.
    void open(const std::string& s, int pointer = 0, int timeOut = 1) {
        e.openScene("Typing", [&](Engine& en) {
            panel = en.createNode("Panel");
            Node* t = en.createNode("Text", panel);
            text = t->add<UiText>([&](UiText& u) { u.setText(s); });
            tw = t->add<TW_Regular>([&](TW_Regular& w) {
                w.pointer = pointer;
                w.timeOut = timeOut;
            });
        });
    }
    void frame() { e.step(1.0 / 60); }
    // The distinct texts shown, frame by frame, until the typewriter goes idle.
    std::vector<std::string> typeOut(int maxFrames = 400) {
        std::vector<std::string> seen;
        for (int i = 0; i < maxFrames; ++i) {
            frame();
            if (seen.empty() || seen.back() != text->text()) seen.push_back(text->text());
            // Idle needs both: the flag cleared and no routine left. A run that never gets there
            // stops at maxFrames without failing, so the caller's comparison has to catch it.
            if (!tw->start && e.routineCount() == 0) break;
        }
        return seen;
    }
};
}  // namespace

TEST_F(TW_RegularTest, ShownTextKeepsTheWidthWithPointerAndBlanks) {
    struct Case {
        std::string full;
        int pointer;
        int charIndex;
        std::string shown;
    };
    // A row is made of the revealed characters, one pointer symbol and blanks up to the full
    // length. At index 16 of 17 the symbol takes the last place; from 17 on the text is complete
    // and the symbol is dropped.
    const Case cases[] = {
        {"Droping Soldiers.", 3, 3, "Dro|             "},  // 3 + 1 + 13 = 17
        {"Droping Soldiers.", 0, 3, "Dro              "},
        {"Droping Soldiers.", 1, 16, "Droping Soldiers<"},
        {"Droping Soldiers.", 4, 17, "Droping Soldiers."},
        {"Droping Soldiers.", 2, 18, "Droping Soldiers."},
        {"", 3, 0, ""},
        {"a", 3, 0, "|"},
        {"ab", 2, -1, "_ "},  // a stray negative index reveals nothing
    };
    open("x");
    for (const Case& c : cases) {
        tw->pointer = c.pointer;
        tw->charIndex = c.charIndex;
        std::string shown = tw->ShownText(c.full, tw->GetPointerSymbol());
        EXPECT_EQ(shown, c.shown) << c.full << " p" << c.pointer << " i" << c.charIndex;
    }
    tw->pointer = 3;
    tw->charIndex = 3;
    EXPECT_EQ(tw->ShownText("Droping Soldiers.", tw->GetPointerSymbol()).size(), 17u);
}

TEST_F(TW_RegularTest, TypesOneCharacterPerTickThenHidesThePanelASecondLater) {
    open("Hi", 1);
    EXPECT_EQ(tw->ORIGINAL_TEXT, "Hi");
    EXPECT_EQ(text->text(), "");
    EXPECT_EQ(typeOut(), (std::vector<std::string>{"< ", "H<", "Hi"}));
    EXPECT_EQ(tw->charIndex, 3);
    EXPECT_TRUE(panel->shown());
    e.stepSeconds(0.9);
    EXPECT_TRUE(panel->shown());
    e.stepSeconds(0.2);
    EXPECT_FALSE(panel->shown());
}

TEST_F(TW_RegularTest, CountsCharactersNotBytes) {
    // Two-, three- and four-byte characters are revealed whole, and the blanks
    // keep the width in characters.
    open("Café €!\xF0\x9F\x9A\x8C", 3);
    const std::vector<std::string> want = {"|       ", "C|      ", "Ca|     ", "Caf|    ", "Café|   ",
                                           "Café |  ", "Café €| ", "Café €!|", "Café €!\xF0\x9F\x9A\x8C"};
    EXPECT_EQ(typeOut(), want);
    tw->SkipTypewriter();
    // Skipping sets the index to the length minus one, counted in characters: 8 - 1 = 7.
    EXPECT_EQ(tw->charIndex, 7);
    EXPECT_EQ(eng::utf8::length("Café €!\xF0\x9F\x9A\x8C"), 8u);
    // A byte that is not UTF-8 counts as one character and survives unchanged.
    EXPECT_EQ(eng::utf8::encode(eng::utf8::decode("a\xFF\xC3")), "a\xFF\xC3");
    EXPECT_EQ(eng::utf8::prefix("\xC3\xA9\xFFx", 2), "\xC3\xA9\xFF");
}

TEST_F(TW_RegularTest, TicksPerCharacterFollowTimeOut) {
    // Two frames per tick: a character every 2 × timeOut frames.
    for (int timeOut : {1, 3}) {
        open("abc", 0, timeOut);
        int frames = 0;
        while (tw->charIndex < 3 && frames < 200) {
            frame();
            ++frames;
        }
        EXPECT_EQ(frames, 3 * 2 * timeOut) << "timeOut " << timeOut;
    }
}

TEST_F(TW_RegularTest, TimeOutBelowOneNeverRevealsAnything) {
    open("abc", 0, 0);
    e.stepSeconds(3);
    EXPECT_EQ(tw->charIndex, 0);
    // Blanks are drawn although the index cannot advance, so the text is three spaces and not
    // empty. Typing never finishes, so the panel is not hidden either.
    EXPECT_EQ(text->text(), "   ");
    EXPECT_TRUE(panel->shown());
}

TEST_F(TW_RegularTest, SkipMidTypingShowsAllButTheLastThenTheWholeText) {
    open("Hello", 0);
    for (int i = 0; i < 4; ++i) frame();
    ASSERT_EQ(text->text(), "H    ");
    ASSERT_TRUE(tw->start);  // between ticks
    // Two ticks have drawn index 0 and 1, so the index is already 2 while one letter shows.
    // Skipping raises it to 5 - 1 = 4, and the next ticks draw four letters, then five.
    tw->SkipTypewriter();
    EXPECT_EQ(tw->charIndex, 4);
    EXPECT_EQ(typeOut(), (std::vector<std::string>{"Hell ", "Hello"}));
    e.stepSeconds(1.1);
    EXPECT_FALSE(panel->shown());
}

TEST_F(TW_RegularTest, EmptyTextFinishesAfterOneAdvanceAndSkipStaysAtTheStart) {
    for (int pointer : {0, 3}) {
        open("", pointer);
        tw->SkipTypewriter();
        // The length minus one would be -1 here; the index is held at 0 instead.
        EXPECT_EQ(tw->charIndex, 0);
        EXPECT_EQ(typeOut(), (std::vector<std::string>{""}));
        EXPECT_EQ(tw->charIndex, 1);
        e.stepSeconds(1.1);
        EXPECT_FALSE(panel->shown()) << "pointer " << pointer;
    }
}

TEST_F(TW_RegularTest, LineBreakVariantKeepsBreaksAheadOfTheTypingAndLeavesThePanelUp) {
    open("ab\ncd", 0);
    EXPECT_EQ(typeOut(), (std::vector<std::string>{"  \n   ", "a \n   ", "ab\n   ", "ab\n  ", "ab\nc ", "ab\ncd"}));
    // Up to index 2 the break is inserted among the blanks, which makes six characters out of a
    // five-character text. From index 3 the typed part contains it, and the width drops to five.
    EXPECT_EQ(tw->n_l_list, (std::vector<int>{2}));
    e.stepSeconds(3);
    EXPECT_TRUE(panel->shown());
    EXPECT_EQ(text->text(), "ab\ncd");
}

TEST_F(TW_RegularTest, InsertNewLineActsOnTheLengthenedString) {
    open("x");
    tw->charIndex = 0;
    // Position 3 is counted with the first break already in place, so the second one lands after
    // b, not after c.
    EXPECT_EQ(tw->InsertNewLine("abcdef", {1, 3}), "a\nb\ncdef");
    tw->charIndex = 2;  // the break at 1 is already typed
    EXPECT_EQ(tw->InsertNewLine("abcdef", {1, 3}), "abc\ndef");
}

TEST_F(TW_RegularTest, PointerOutsideTheSymbolsTypesWithoutOneAndWarnsOnce) {
    for (int pointer : {5, -1}) {
        Log::clear();
        open("ab", pointer);
        EXPECT_EQ(typeOut(), (std::vector<std::string>{"  ", "a ", "ab"}));
        int warnings = 0;
        for (auto& l : Log::lines()) warnings += l.level == LogLevel::Warning;
        EXPECT_EQ(warnings, 1) << "pointer " << pointer;
    }
}

TEST_F(TW_RegularTest, ShowingAgainRetypesWhateverTheTextHolds) {
    open("Hi", 0);
    typeOut();
    panel->hide();
    text->setText("Yo!");
    panel->show();
    // Showing the panel captures the text afresh, while StartTypewriter further down reuses the
    // last capture.
    EXPECT_EQ(tw->ORIGINAL_TEXT, "Yo!");
    EXPECT_EQ(typeOut(), (std::vector<std::string>{"   ", "Y  ", "Yo ", "Yo!"}));
    tw->StartTypewriter();  // the captured text again
    EXPECT_EQ(typeOut(), (std::vector<std::string>{"   ", "Y  ", "Yo ", "Yo!"}));
}

TEST_F(TW_RegularTest, StandsStillWhileTheGameIsPaused) {
    open("abc", 0);
    frame();
    e.setTimeScale(0.00001f);
    int before = tw->charIndex;
    e.stepSeconds(2);
    EXPECT_EQ(tw->charIndex, before);
}
