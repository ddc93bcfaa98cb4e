/*
 * Two tests build small scenes from the game's props, step the engine by hand and read the effect
 * back from the nodes and the log. The scene builders store raw node pointers in locals of the
 * test, so the checks can reach the nodes after the frames have run. The first test runs four long
 * frames to tell turning by a fixed amount per frame from turning by game time. The second follows
 * showing and hiding, an operation called by name and a held key.
 */
#include <gtest/gtest.h>

#include "dressing/AI_Vehicle_Tyre_Rotate.h"
#include "dressing/CameraRotate.h"
#include "dressing/DisableMainUiCanvas.h"
#include "dressing/FadeEnableFalse.h"
#include "dressing/Nos_Particles.h"
#include "dressing/Rotate.h"
#include "dressing/RotateMe.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"

using namespace eng;

TEST(TurningProps, PerFrameSpinsIgnoreFrameLengthCameraFollowsGameTime) {
    Engine e;
    Node *rot = nullptr, *me = nullptr, *cam = nullptr, *tyre = nullptr, *still = nullptr;
    e.openScene("spin", [&](Engine& en) {
        rot = en.createNode("rotate");
        rot->add<game::Rotate>([](game::Rotate& r) {
            r.Speed = 5;
            r.y = true;
        });
        me = en.createNode("rotateMe");
        me->add<game::RotateMe>([](game::RotateMe& r) { r.ySpeed = -3; });
        cam = en.createNode("cam");
        cam->setPosition({4, 2, 0});
        cam->add<game::CameraRotate>();
        tyre = en.createNode("tyre");
        tyre->add<game::AI_Vehicle_Tyre_Rotate>([](game::AI_Vehicle_Tyre_Rotate& t) { t.IsRotate = true; });
        still = en.createNode("still");
        still->add<game::AI_Vehicle_Tyre_Rotate>();  // IsRotate false overrides rotation = true
    });
    e.stepFrames(4, 1.0 / 20);  // 0.2 s in 4 long frames
    // Speed 5 over 4 frames gives 20 degrees; scaled by the 0.2 s of game time it would be only 1.
    EXPECT_NEAR(rot->eulerAngles().y, 20.0f, 1e-3);
    // Angles read back as positive, so -3 a frame for 4 frames shows as 348, not -12.
    EXPECT_NEAR(me->eulerAngles().y, 360.0f - 12.0f, 1e-3);
    // 20 degrees per second about the downward axis: a turn to the left seen from above.
    EXPECT_NEAR(cam->eulerAngles().y, 360.0f - 4.0f, 1e-2);
    EXPECT_EQ(cam->position(), (Vec3{4, 2, 0}));  // turns about itself
    // 80 degrees in 4 frames is 20 a frame. Only the size of the turn is compared, so the axis is
    // not pinned down here.
    EXPECT_NEAR(Quat::angle(tyre->rotation(), Quat::identity()), 80.0f, 1e-2);
    EXPECT_EQ(still->rotation(), Quat::identity());

    // A disabled spinner stands still (the traffic helpers rely on it).
    tyre->get<game::AI_Vehicle_Tyre_Rotate>()->setEnabled(false);
    Quat at = tyre->rotation();
    e.stepFrames(3);
    EXPECT_EQ(tyre->rotation(), at);
}

TEST(SmallProps, CanvasHiderFadeAndBoostKey) {
    Engine e;
    Node *canvas = nullptr, *hider = nullptr, *fade = nullptr;
    e.openScene("props", [&](Engine& en) {
        canvas = en.createNode("canvas");
        hider = en.createNode("hider");
        // Hidden before the component is added, so that the first frame can pass with the canvas
        // still shown.
        hider->hide();
        hider->add<game::DisableMainUiCanvas>([&](game::DisableMainUiCanvas& d) { d.MainUiCanvas = canvas; });
        fade = en.createNode("fade");
        fade->add<game::FadeEnableFalse>();
        en.createNode("nos")->add<game::Nos_Particles>();
    });
    e.step(1.0 / 60);
    EXPECT_TRUE(canvas->shown());
    hider->show();
    EXPECT_FALSE(canvas->shown());
    canvas->show();
    hider->hide();
    hider->show();  // whenever shown
    EXPECT_FALSE(canvas->shown());

    EXPECT_TRUE(invoke(*fade->get<game::FadeEnableFalse>(), "thisEnablefalse"));
    EXPECT_FALSE(fade->shown());

    Log::clear();
    e.input().pressKey(Key::N);
    e.stepFrames(3);
    // One message for each of the three frames the key is held, not one per press.
    EXPECT_EQ(Log::count("N Pressed"), 3);
    e.input().releaseKey(Key::N);
    e.stepFrames(3);
    // The log was not cleared, so an unchanged total means no message after the release.
    EXPECT_EQ(Log::count("N Pressed"), 3);
}
