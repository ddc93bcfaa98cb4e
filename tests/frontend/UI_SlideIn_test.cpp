/*
 * Places a panel at its rest position, lets UI_SlideIn push it off-screen and checks how it glides
 * back. The fixture's build() opens the scene and points the members at the new panel, so the
 * screen size has to be set before it is called. The tests then step the engine and compare the
 * anchored position, the flag and the number of times the sound was played.
 */
#include "frontend/UI_SlideIn.h"

#include <gtest/gtest.h>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/ui.h"

using namespace eng;
using game::UI_SlideIn;

namespace {

class UI_SlideInTest : public ::testing::Test {
protected:
    Engine e;
    Node* panel = nullptr;
    UiRect* rect = nullptr;
    UI_SlideIn* slide = nullptr;
    AudioSource* whoosh = nullptr;

    void build(UI_SlideIn::SlideType type, Vec2 rest, float delay) {
        e.openScene("menu", [&](Engine& en) {
            panel = en.createNode("Panel");
            // The rest position is set before the slide component is added, since the slide uses
            // it as its target.
            rect = panel->add<UiRect>([&](UiRect& r) { r.anchoredPosition = rest; });
            whoosh = panel->add<AudioSource>();
            slide = panel->add<UI_SlideIn>([&](UI_SlideIn& s) {
                s.slideType = type;
                s.smooth = 0.3f;
                s.delayTime = delay;
            });
        });
    }
    Vec2 at() const { return rect->anchoredPosition; }
};

TEST_F(UI_SlideInTest, FromLeftStartsFiveScreenWidthsOutAndGlidesBackSideways) {
    e.app().setScreenSize(1080, 1920);
    build(UI_SlideIn::SlideType::FromLeft, {10, 20}, 0.5f);
    // Sideways slides start five screen widths out: 5 * 1080 = 5400 to the left of x = 10, with y
    // untouched.
    EXPECT_EQ(at(), (Vec2{10 - 5400, 20}));
    e.stepFrames(20);  // within the delay: held off-screen, silent
    EXPECT_EQ(at(), (Vec2{10 - 5400, 20}));
    EXPECT_EQ(whoosh->playCount(), 0);
    EXPECT_FALSE(slide->flag);

    // Twenty frames were still inside the 0.5 s delay; thirty-five are past it.
    e.stepFrames(15);
    EXPECT_TRUE(slide->flag);
    EXPECT_EQ(whoosh->playCount(), 1);
    float last = at().x;
    for (int i = 0; i < 90; ++i) {
        e.step(1.0 / 60);
        // Equal positions are allowed because the panel comes to rest within these frames; a step
        // backwards fails.
        EXPECT_GE(at().x, last);
        EXPECT_EQ(at().y, 20);
        last = at().x;
    }
    EXPECT_NEAR(at().x, 10, 0.01);
    EXPECT_EQ(whoosh->playCount(), 1);
}

struct DirectionCase {
    UI_SlideIn::SlideType type;
    Vec2 start;
};

TEST_F(UI_SlideInTest, EachDirectionStartsOffScreenByTheScreenSize) {
    e.app().setScreenSize(800, 600);
    // Vertical slides start one screen height away (600) and sideways ones five widths (5 * 800 =
    // 4000). The value 9 matches none of the four directions and must leave the panel at rest.
    for (auto c : {DirectionCase{UI_SlideIn::SlideType::FromBottom, {5, 7 - 600}},
                   DirectionCase{UI_SlideIn::SlideType::FromTop, {5, 7 + 600}},
                   DirectionCase{UI_SlideIn::SlideType::FromLeft, {5 - 4000, 7}},
                   DirectionCase{UI_SlideIn::SlideType::FromRight, {5 + 4000, 7}},
                   DirectionCase{static_cast<UI_SlideIn::SlideType>(9), {5, 7}}}) {
        build(c.type, {5, 7}, 0);
        EXPECT_EQ(at(), c.start) << static_cast<int>(c.type);
        e.stepFrames(60);
        EXPECT_NEAR(at().x, 5, 0.01) << static_cast<int>(c.type);
        EXPECT_NEAR(at().y, 7, 0.01) << static_cast<int>(c.type);
    }
}

TEST_F(UI_SlideInTest, AfterCloseWindowThePanelKeepsTheRaisedTarget) {
    e.app().setScreenSize(1000, 1000);
    build(UI_SlideIn::SlideType::FromBottom, {0, 0}, 0);
    EXPECT_EQ(at().y, -1000);
    e.stepFrames(60);
    EXPECT_NEAR(at().y, 0, 0.01);

    slide->CloseWindow();
    e.stepFrames(60);
    // CloseWindow moves the target itself, from 0 to 1250, which is why the next entrance ends
    // there.
    EXPECT_NEAR(at().y, 1250, 0.01);

    panel->hide();
    panel->show();
    // Showing the panel again restarts the entrance from its current place: 1250 - 1000 = 250.
    EXPECT_NEAR(at().y, 250, 0.01);  // one screen below where it was left
    e.stepFrames(60);
    EXPECT_NEAR(at().y, 1250, 0.01);  // back up to the raised target, not to 0
    // Three movements but only two plays.
    EXPECT_EQ(whoosh->playCount(), 2);
}

}  // namespace
