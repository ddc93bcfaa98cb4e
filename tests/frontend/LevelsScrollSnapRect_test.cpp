/*
 * Drives a LevelsScrollSnapRect through a real engine scene and checks where the content comes to
 * rest, which page becomes current and how the page icons follow. The fixture's build() opens a
 * scene holding a scroll view, its pages and, on request, icons and buttons, then runs one frame
 * so that page positions exist before a test acts. Tests then swipe, click or call the pager
 * directly, and settle() steps the engine until the glide ends. Parameterized suites cover the
 * swipe limits and the icon setups. Page numbers start at 0, and the content moves opposite to the
 * pages: with three 800-wide pages it rests at x 800, 0 and -800.
 */
#include "frontend/LevelsScrollSnapRect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/ui.h"

using namespace eng;
using game::LevelsScrollSnapRect;

namespace {

// Describes one scene for build(). Tests override single members with designated initializers,
// which must follow the declaration order here, so a new member has to be placed with that in
// mind.
struct StripSetup {
    int pages = 3;
    Vec2 window{800, 400};
    bool horizontal = true;
    bool vertical = false;
    int startingPage = 0;
    bool sprites = false;  // both icon sprites set
    int icons = -1;        // icon children; -1: no icon parent
    int iconWithoutImage = -1;
    bool buttons = false;
};

// A scroll view with its content of `pages` pages and the pager on it.
class StripTest : public ::testing::Test {
protected:
    // The raw pointers below refer to objects of the scene opened last. Each build() sets or
    // clears them again, so a pointer copied out before a second build() must not be used after
    // it.
    Engine e;
    LevelsScrollSnapRect* strip = nullptr;
    UiScrollView* scroll = nullptr;
    UiRect* content = nullptr;
    std::vector<UiRect*> pageRects;
    // Holds one entry per icon, null for an icon built without an image, so an index here equals
    // the icon's child position.
    std::vector<UiImage*> iconImages;
    Node* iconParent = nullptr;
    UiButton* next = nullptr;
    UiButton* prev = nullptr;
    Sprite* on = nullptr;
    Sprite* off = nullptr;

    // Opens a new scene from the setup; it may be called several times in one test. The log is
    // cleared first so that a warning found afterwards belongs to this setup and not to an earlier
    // one.
    void build(const StripSetup& s) {
        Log::clear();
        pageRects.clear();
        iconImages.clear();
        iconParent = nullptr;
        next = prev = nullptr;
        on = e.assets().sprite("dotOn");
        // The two sprites differ in size so that a test can tell from an icon's rect which sprite
        // it was last sized to: 30 by 30 for selected, 20 by 20 for unselected.
        on->size = {30, 30};
        off = e.assets().sprite("dotOff");
        off->size = {20, 20};
        e.openScene("levels", [&](Engine& en) {
            Node* root = en.createNode("Scroll");
            root->add<UiRect>([&](UiRect& r) { r.size = s.window; });
            Node* c = en.createNode("Content", root);
            content = c->add<UiRect>();
            for (int i = 0; i < s.pages; ++i)
                pageRects.push_back(en.createNode("Page" + std::to_string(i), c)->add<UiRect>());
            // Zero icons still create the parent, which is a different case from -1, where the
            // pager gets no icon parent at all.
            if (s.icons >= 0) {
                iconParent = en.createNode("Icons");
                for (int i = 0; i < s.icons; ++i) {
                    Node* icon = en.createNode("Icon" + std::to_string(i), iconParent);
                    icon->add<UiRect>();
                    iconImages.push_back(i == s.iconWithoutImage ? nullptr : icon->add<UiImage>());
                }
            }
            if (s.buttons) {
                next = en.createNode("Next")->add<UiButton>();
                prev = en.createNode("Prev")->add<UiButton>();
            }
            // The scroll view receives its content and directions before the pager is added to the
            // same node, since the pager works from both.
            scroll = root->add<UiScrollView>([&](UiScrollView& v) {
                v.content = content;
                v.horizontal = s.horizontal;
                v.vertical = s.vertical;
            });
            strip = root->add<LevelsScrollSnapRect>([&](LevelsScrollSnapRect& p) {
                p.startingPage = s.startingPage;
                if (s.sprites) {
                    p.selectedPage = on;
                    p.unselectedPage = off;
                }
                p.pageSelectionIcons = iconParent;
                // Without buttons the two fields keep their defaults, so the pager must also start
                // with no buttons attached.
                if (next) p.nextButton = &next->node();
                if (prev) p.prevButton = &prev->node();
            });
        });
        e.step(0.25);  // first frame: layout
    }

    float x() const { return content->anchoredPosition.x; }
    // Steps at 60 frames per second until the glide flag drops. The cap of 600 steps, about ten
    // seconds of engine time, turns a glide that does not end into a failed expectation instead of
    // a hanging test.
    void settle() {
        for (int i = 0; i < 600 && strip->_lerp; ++i) e.step(1.0 / 60);
    }
    // Presses the content by `delta` over `seconds` of real time, then lets go.
    void swipe(Vec2 delta, double seconds) {
        // The order matters: the empty drag fixes the start position and time, the step lets
        // `seconds` pass, and the whole distance is then covered in one move before release.
        // Without the empty drag the start would be taken at the first real move and no time would
        // be measured.
        scroll->beginDrag();
        scroll->dragBy({0, 0});  // the drag's start is taken here
        e.step(seconds);
        scroll->dragBy(delta);
        scroll->endDrag();
    }
};

TEST_F(StripTest, LaysOutPagesAtTheWindowsWholeWidth) {
    // The fraction of the window width is dropped before anything is derived from it: 801.7
    // becomes 801, the content is 3 * 801 = 2403 wide, and the pages sit at -801, 0 and 801 around
    // its centre.
    build({.pages = 3, .window = {801.7f, 300}});
    EXPECT_EQ(content->size.x, 2403);
    EXPECT_EQ(pageRects[0]->anchoredPosition.x, -801);
    EXPECT_EQ(pageRects[1]->anchoredPosition.x, 0);
    EXPECT_EQ(pageRects[2]->anchoredPosition.x, 801);
    EXPECT_EQ(strip->_pagePositions, (std::vector<Vec2>{{801, 0}, {0, 0}, {-801, 0}}));
    EXPECT_EQ(strip->_fastSwipeThresholdMaxLimit, 801);
    EXPECT_EQ(x(), 801);  // on the starting page
    EXPECT_EQ(strip->_currentPage, 0);
}

TEST_F(StripTest, VerticalStripStacksPagesTopDownAndSwipesUpToTheNextPage) {
    // The height 600.9 is cut to 600, giving content 1200 high with page centres at 300 and -300.
    // The content shows a page by taking the negated centre, so it starts at -300, and a pull of
    // 150 upwards leads on to 300.
    build({.pages = 2, .window = {300, 600.9f}, .horizontal = false, .vertical = true});
    EXPECT_EQ(content->size.y, 1200);
    EXPECT_EQ(pageRects[0]->anchoredPosition.y, 300);
    EXPECT_EQ(pageRects[1]->anchoredPosition.y, -300);
    EXPECT_EQ(content->anchoredPosition.y, -300);
    swipe({0, 150}, 0.125);
    EXPECT_EQ(strip->_currentPage, 1);
    settle();
    EXPECT_EQ(content->anchoredPosition.y, 300);
}

TEST_F(StripTest, BothOrNeitherDirectionWarnsAndPagesSideways) {
    for (bool both : {true, false}) {
        build({.pages = 2, .horizontal = both, .vertical = both});
        EXPECT_TRUE(Log::has(LogLevel::Warning,
                             "Confusing setting of horizontal/vertical direction. Default set to horizontal."));
        EXPECT_TRUE(strip->_horizontal);
        // Two pages of 800 side by side give 1600, which shows that the fallback reached the
        // layout and not just the flag.
        EXPECT_EQ(content->size.x, 1600);
    }
}

// One swipe from page 0 of a three-page strip, with the page expected after release. A negative
// `left` pulls to the right.
struct SwipeCase {
    const char* name;
    double seconds;
    float left;  // units the content is pulled to the left
    float thresholdTime;
    int expectedPage;
};

// Googletest finds this overload by argument lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const SwipeCase& c, std::ostream* os) { *os << c.name; }

class StripSwipeTest : public StripTest, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(StripSwipeTest, QuickSwipeFlipsOnePageOtherwiseNearestPage) {
    const SwipeCase& c = GetParam();
    build({.pages = 3, .window = {800, 400}});
    // Set after build() and before the swipe, so the limit has to be read when the drag ends
    // rather than captured at start-up.
    strip->fastSwipeThresholdTime = c.thresholdTime;
    swipe({-c.left, 0}, c.seconds);
    EXPECT_EQ(strip->_currentPage, c.expectedPage);
    settle();
    EXPECT_EQ(x(), strip->_pagePositions[static_cast<std::size_t>(c.expectedPage)].x);
    // Velocity left over in the scroll view would carry the content off the page it has just
    // reached.
    EXPECT_EQ(scroll->velocity, (Vec2{0, 0}));
}

// The distance limit is exclusive like the time limit: 100 units stay on page 0 and 101 flip. In
// "PageLengthOrMore" the content goes from 800 to -500, which is 300 from page 2 and 500 from page
// 1. The last argument names each run after its case, so case names must be unique and made of
// characters googletest accepts.
INSTANTIATE_TEST_SUITE_P(Thresholds, StripSwipeTest,
                         ::testing::Values(SwipeCase{"Quick", 0.25, 150, 0.3f, 1},
                                           SwipeCase{"TooSlow", 0.3125, 150, 0.3f, 0},
                                           SwipeCase{"TimeLimitIsExclusive", 0.25, 150, 0.25f, 0},
                                           // 18 frames of 1/60 s: exactly the threshold, not a quick swipe.
                                           SwipeCase{"ExactlyTheThresholdInFrames", 18.0 / 60, 150, 0.3f, 0},
                                           SwipeCase{"TooShort", 0.25, 100, 0.3f, 0},
                                           SwipeCase{"JustLongEnough", 0.25, 101, 0.3f, 1},
                                           // A page length or more is not a swipe: it lands on the nearest page,
                                           // here two pages on, where a swipe would flip only one.
                                           SwipeCase{"PageLengthOrMore", 0.25, 1300, 0.3f, 2},
                                           SwipeCase{"QuickToTheRightAtFirstPageStays", 0.25, -150, 0.3f, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StripTest, SwipeTimingHoldsHoursIntoTheGame) {
    // Float readings of a clock ten hours in are 1/256 s apart: the swipe's
    // 0.3 s threshold must still be judged on the real elapsed time.
    for (double seconds : {0.29, 0.3, 0.31}) {
        build({.pages = 3, .window = {800, 400}});
        e.step(36000.0 + seconds);  // hours in, at a reading that floats round
        scroll->beginDrag();
        scroll->dragBy({0, 0});
        // Time is passed in many short frames, unlike in swipe(), so rounding in the clock could
        // add up. The added 0.5 rounds the frame count: 0.29 * 100 falls just below 29 in binary
        // and would otherwise be cut to 28.
        for (int f = 0; f < static_cast<int>(seconds * 100 + 0.5); ++f) e.step(0.01);
        scroll->dragBy({-150, 0});
        scroll->endDrag();
        EXPECT_EQ(strip->_currentPage, seconds < 0.3 ? 1 : 0) << seconds;
    }
}

TEST_F(StripTest, NearestPageTieGoesToTheLowerPage) {
    build({.pages = 3});
    // Page positions are 800, 0 and -800, so 400 is equally far from the first two. At -401 the
    // distances are 401 and 399, and page 2 wins.
    content->anchoredPosition = {400, 0};  // halfway between pages 0 and 1
    EXPECT_EQ(strip->GetNearestPage(), 0);
    content->anchoredPosition = {-400, 0};  // halfway between pages 1 and 2
    EXPECT_EQ(strip->GetNearestPage(), 1);
    content->anchoredPosition = {-401, 0};
    EXPECT_EQ(strip->GetNearestPage(), 2);
}

TEST_F(StripTest, ButtonsFlipOnePageAndClampAtTheEnds) {
    build({.pages = 3, .buttons = true});
    prev->click();
    EXPECT_EQ(strip->_currentPage, 0);
    // The second click comes while the first glide is still running, so the page number must
    // change on the click and not on arrival.
    next->click();
    next->click();
    EXPECT_EQ(strip->_currentPage, 2);
    settle();
    EXPECT_EQ(x(), -800);
    next->click();  // no wrap at the last page
    EXPECT_EQ(strip->_currentPage, 2);
    EXPECT_EQ(strip->_lerpTo, (Vec2{-800, 0}));
    settle();
    EXPECT_EQ(x(), -800);
}

TEST_F(StripTest, GlideRunsOnGameTimeAndADragStopsIt) {
    build({.pages = 3});
    strip->NextScreen();
    // With the time scale at 0 the glide stays pending without moving. One frame at normal scale
    // then moves the content, but not yet as far as page 1 at x 0.
    e.setTimeScale(0);
    e.stepFrames(10);
    EXPECT_EQ(x(), 800);
    EXPECT_TRUE(strip->_lerp);
    e.setTimeScale(1);
    e.step(1.0 / 60);
    EXPECT_LT(x(), 800);
    EXPECT_GT(x(), 0);
    scroll->beginDrag();
    EXPECT_FALSE(strip->_lerp);
    const float held = x();
    e.stepFrames(5);
    EXPECT_EQ(x(), held);
}

TEST_F(StripTest, StartingPageBeyondTheLastShowsAndMarksTheLastPage) {
    // Page 7 is clamped to 2, the last index, before both the position and the icon are set.
    build({.pages = 3, .startingPage = 7, .sprites = true, .icons = 3});
    EXPECT_EQ(strip->_currentPage, 2);
    EXPECT_EQ(x(), -800);
    EXPECT_EQ(iconImages[2]->sprite, on);
    EXPECT_EQ(iconImages[2]->node().get<UiRect>()->size, (Vec2{30, 30}));
    EXPECT_EQ(iconImages[0]->sprite, nullptr);  // never selected, left as the scene made it
}

TEST_F(StripTest, IconsFollowTheNearestPageWhileDraggingAndGliding) {
    build({.pages = 3, .sprites = true, .icons = 3});
    EXPECT_EQ(iconImages[0]->sprite, on);
    scroll->beginDrag();
    scroll->dragBy({0, 0});
    // The content moves from 800 to 300, which is 300 from page 1 and 500 from page 0. The icons
    // change during the drag itself, before any release.
    scroll->dragBy({-500, 0});  // nearest page is now page 1
    EXPECT_EQ(iconImages[0]->sprite, off);
    EXPECT_EQ(iconImages[0]->node().get<UiRect>()->size, (Vec2{20, 20}));
    EXPECT_EQ(iconImages[1]->sprite, on);
    scroll->endDrag();
    strip->LerpToPage(2);
    settle();
    EXPECT_EQ(iconImages[1]->sprite, off);
    EXPECT_EQ(iconImages[2]->sprite, on);
}

// One icon setup and what is expected of it. The count warning is expected just where both sprites
// are set and the icons do not match the three pages; without sprites the icons are left out
// silently.
struct IconCase {
    const char* name;
    bool sprites;
    int icons;  // -1: no icon parent
    int iconWithoutImage;
    bool countWarning;
    bool iconsUsed;
};

void PrintTo(const IconCase& c, std::ostream* os) { *os << c.name; }

class StripIconTest : public StripTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(StripIconTest, IconSetupWarnings) {
    const IconCase& c = GetParam();
    build({.pages = 3, .sprites = c.sprites, .icons = c.icons, .iconWithoutImage = c.iconWithoutImage});
    EXPECT_EQ(
        Log::has(LogLevel::Warning, "Different count of pages and selection icons - will not show page selection"),
        c.countWarning);
    EXPECT_EQ(strip->_showPageSelection, c.iconsUsed);
    const bool imageWarning =
        Log::has(LogLevel::Warning, "Page selection icon at position 1 is missing Image component");
    EXPECT_EQ(imageWarning, c.iconWithoutImage == 1);
    // Passing over page 1 selects and then deselects its icon, so in the "IconWithoutImage" case
    // both steps meet an empty image slot.
    strip->LerpToPage(1);
    settle();
    strip->LerpToPage(2);
    settle();
    for (std::size_t i = 0; i < iconImages.size(); ++i) {
        if (!iconImages[i]) continue;
        if (!c.iconsUsed) {
            EXPECT_EQ(iconImages[i]->sprite, nullptr) << i;
            // 100 by 100 is the size these icon rects have when nothing resizes them.
            EXPECT_EQ(iconImages[i]->node().get<UiRect>()->size, (Vec2{100, 100})) << i;
        }
    }
    if (c.iconsUsed) {
        EXPECT_EQ(iconImages[2]->sprite, on);
    }
}

INSTANTIATE_TEST_SUITE_P(Setups, StripIconTest,
                         ::testing::Values(IconCase{"NoSprites", false, 3, -1, false, false},
                                           IconCase{"NoSpritesNoIcons", false, -1, -1, false, false},
                                           IconCase{"NoIconParent", true, -1, -1, true, false},
                                           IconCase{"FewerIcons", true, 2, -1, true, false},
                                           IconCase{"IconWithoutImage", true, 3, 1, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StripTest, AutoAdvanceEveryTwoRealSecondsWrapsToTheFirstPage) {
    build({.pages = 3, .sprites = true, .icons = 3});
    strip->startRoutine(strip->LoadNextScreenAutomatically());
    EXPECT_TRUE(Log::has(LogLevel::Info, "_pageSelectionImages3"));
    e.setTimeScale(0);  // real time: advances even while paused
    // Each wait ends slightly after a two-second tick, here at 2.05, 4.1 and 6.15 s in total, so
    // frame rounding cannot push a tick into the next check.
    e.stepSeconds(2.05);
    EXPECT_TRUE(Log::has("Next1"));
    EXPECT_EQ(strip->_currentPage, 1);
    e.stepSeconds(2.05);
    EXPECT_TRUE(Log::has("Next2"));
    e.stepSeconds(2.05);
    EXPECT_TRUE(Log::has("Pre0"));
    EXPECT_EQ(strip->_currentPage, 0);
    // The target is checked and not the position, because the glide runs on game time and that is
    // stopped here.
    EXPECT_EQ(strip->_lerpTo, (Vec2{800, 0}));
}

TEST_F(StripTest, AutoAdvanceWithoutIconsWrapsOnThePageCount) {
    build({.pages = 2});
    strip->startRoutine(strip->LoadNextScreenAutomatically());
    // The image count is 0, so the wrap has to come from the two pages: "Next1" after two seconds
    // and "Pre0" after four.
    EXPECT_TRUE(Log::has("_pageSelectionImages0"));
    e.stepSeconds(4.1);
    EXPECT_TRUE(Log::has("Next1"));
    EXPECT_TRUE(Log::has("Pre0"));
    EXPECT_EQ(strip->_currentPage, 0);
}

TEST_F(StripTest, StripWithoutPagesNeverIndexesAPage) {
    // Icons "in use" (zero icons for zero pages) and the auto-advance on an empty strip.
    build({.pages = 0, .sprites = true, .icons = 0, .buttons = true});
    // Zero icons match zero pages, so page selection counts as usable, and the calls below run
    // with empty page and icon lists.
    EXPECT_TRUE(strip->_showPageSelection);
    next->click();
    prev->click();
    strip->SetPage(3);
    strip->LerpToPage(-1);
    EXPECT_FALSE(strip->_lerp);
    EXPECT_EQ(strip->GetNearestPage(), strip->_currentPage);
    swipe({-150, 0}, 0.125);
    strip->startRoutine(strip->LoadNextScreenAutomatically());
    e.stepSeconds(4.01);
    EXPECT_EQ(strip->_currentPage, 0);
    EXPECT_EQ(content->anchoredPosition, (Vec2{-150, 0}));  // only the drag moved it
}

TEST_F(StripTest, MissingScrollViewContentIsReportedNotFatal) {
    Log::clear();
    // Built by hand because build() fills in the content. After the error is logged, the drag, the
    // page change and the extra frames have no expectations of their own: getting through them
    // without a crash is the check.
    e.openScene("broken", [&](Engine& en) {
        Node* root = en.createNode("Scroll");
        root->add<UiRect>();
        scroll = root->add<UiScrollView>();
        strip = root->add<LevelsScrollSnapRect>();
    });
    e.step(1.0 / 60);
    EXPECT_TRUE(Log::has(LogLevel::Error, "Missing reference: LevelsScrollSnapRect scroll view content"));
    scroll->beginDrag();
    scroll->dragBy({-10, 0});
    scroll->endDrag();
    strip->NextScreen();
    e.stepFrames(3);
}

TEST(StripFields, EveryFieldIsKnownToSceneFiles) {
    // Scene files refer to fields by name, so renaming or dropping one in the class must also be
    // done here and in the scenes. The null check on the type is fatal because the loop
    // dereferences it.
    const TypeInfo* type = Registry::get().byName("LevelsScrollSnapRect");
    ASSERT_NE(type, nullptr);
    for (const char* name :
         {"startingPage", "fastSwipeThresholdTime", "fastSwipeThresholdDistance", "decelerationRate", "prevButton",
          "nextButton", "unselectedPage", "selectedPage", "pageSelectionIcons", "_fastSwipeThresholdMaxLimit",
          "_scrollRectComponent", "_scrollRectRect", "_container", "_horizontal", "_pageCount", "_currentPage", "_lerp",
          "_lerpTo", "_pagePositions", "_dragging", "_timeStamp", "_startPosition", "_showPageSelection",
          "_previousPageSelectionIndex", "_pageSelectionImages"}) {
        EXPECT_NE(type->field(name), nullptr) << name;
    }
}

}  // namespace
