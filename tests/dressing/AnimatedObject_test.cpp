#include <gtest/gtest.h>

#include "dressing/AnimatedObject.h"
#include "engine/engine.h"
#include "scene/scenefile.h"

using namespace eng;
using game::AnimatedObject;

namespace {
constexpr double kFrame = 1.0 / 50;

struct PropWorld {
    Engine e;
    Node* prop = nullptr;
    AnimatedObject* a = nullptr;
    explicit PropWorld(const std::function<void(AnimatedObject&)>& setup) {
        e.openScene("props", [&](Engine& en) {
            prop = en.createNode("prop");
            prop->setPosition({1, 0, 0});
            a = prop->add<AnimatedObject>(setup);
        });
    }
};
}  // namespace

TEST(AnimatedObject, MovesByTheOffsetInGameTimeAndStops) {
    PropWorld w([](AnimatedObject& a) {
        a.isMoving = true;
        a.moveDistance = {0, 0, 2};
        a.speed = 1;
    });
    EXPECT_EQ(w.a->startPosition, (Vec3{1, 0, 0}));
    EXPECT_EQ(w.a->targetPosition, (Vec3{1, 0, 2}));
    w.e.stepFrames(50, kFrame);  // 1 s
    EXPECT_NEAR(w.prop->position().z, 1.0f, 1e-4);
    w.e.stepFrames(100, kFrame);
    EXPECT_EQ(w.prop->position(), (Vec3{1, 0, 2}));  // never past the end
}

TEST(AnimatedObject, PingPongTurnsBackInTheFrameItArrives) {
    PropWorld w([](AnimatedObject& a) {
        a.isMoving = true;
        a.isPingPong = true;
        a.moveDistance = {1, 0, 0};
        a.speed = 4;  // 0.08 per frame
    });
    int frames = 0;
    while (w.a->targetPosition == w.a->newPosition && frames < 100) {
        w.e.step(kFrame);
        ++frames;
    }
    // 0.04 short of the far end after 12 steps: switched in that same frame.
    EXPECT_EQ(frames, 12);
    EXPECT_NEAR(w.prop->position().x, 1.96f, 1e-4);
    EXPECT_EQ(w.a->targetPosition, w.a->startPosition);
    w.e.stepFrames(5, kFrame);
    EXPECT_LT(w.prop->position().x, 2.0f);  // heading back
}

TEST(AnimatedObject, PingPongWithoutMovingDoesNothing) {
    PropWorld w([](AnimatedObject& a) {
        a.isPingPong = true;
        a.moveDistance = {1, 0, 0};
        a.speed = 5;
    });
    EXPECT_TRUE(w.a->OnAnimate.empty());
    w.e.stepFrames(20, kFrame);
    EXPECT_EQ(w.prop->position(), (Vec3{1, 0, 0}));
}

TEST(AnimatedObject, RotatesPerFrameAndHidingClearsTheHandlers) {
    PropWorld w([](AnimatedObject& a) {
        a.isRotating = true;
        a.rotationSpeed = {0, 10, 0};
        a.isMoving = true;
        a.moveDistance = {0, 0, 10};
        a.speed = 1;
    });
    EXPECT_EQ(w.a->OnAnimate.size(), 2u);
    w.e.stepFrames(9, 1.0 / 30);  // per frame, whatever the frame length
    EXPECT_NEAR(w.prop->eulerAngles().y, 90.0f, 1e-3);
    w.prop->hide();
    EXPECT_TRUE(w.a->OnAnimate.empty());
    // Shown again where it stands: that is the new start.
    w.prop->setPosition({5, 0, 0});
    w.prop->show();
    EXPECT_EQ(w.a->OnAnimate.size(), 2u);
    EXPECT_EQ(w.a->startPosition, (Vec3{5, 0, 0}));
    EXPECT_EQ(w.a->targetPosition, (Vec3{5, 0, 10}));
}

// The positions are public state a scene may author; an object that does not
// move keeps them as written.
TEST(AnimatedObject, SceneFilesSetItsPositions) {
    Engine e;
    std::string error;
    const char* text = R"({ "scene": "props", "objects": [
        { "id": "sign", "components": [ { "type": "AnimatedObject", "fields": {
            "isRotating": true, "startPosition": [1, 2, 3], "newPosition": [4, 5, 6], "targetPosition": [7, 8, 9] } } ] } ] })";
    ASSERT_TRUE(loadSceneText(e, text, "props.json", error)) << error;
    e.step(kFrame);
    auto* a = e.findByName("sign")->get<AnimatedObject>();
    EXPECT_EQ(a->startPosition, (Vec3{1, 2, 3}));
    EXPECT_EQ(a->newPosition, (Vec3{4, 5, 6}));
    EXPECT_EQ(a->targetPosition, (Vec3{7, 8, 9}));
}

// Handlers change the list while it runs: the ones there were at the start all
// run, and the change shows once the call is over.
TEST(AnimatedObject, HandlersThatHideOrAddTakeEffectAfterTheCall) {
    game::AnimateEvent ev;
    std::vector<std::string> ran;
    ev.add([&] {
        ran.push_back("hide");
        ev.clear();
        ev.add([&] { ran.push_back("added"); });
    });
    ev.add([&] { ran.push_back("second"); });
    ev();
    EXPECT_EQ(ran, (std::vector<std::string>{"hide", "second"}));
    ASSERT_EQ(ev.size(), 1u);
    ran.clear();
    ev();
    EXPECT_EQ(ran, (std::vector<std::string>{"added"}));
}
