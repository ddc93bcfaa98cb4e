// Input through the window: SDL events, as a player's keys and mouse make
// them, queued into the engine between frames. Pushed events do not change
// SDL's keyboard state, so this also shows the client keeps key state itself.

#include "client_fixture.h"
#include "packages/vehicle.h"

namespace clienttest {
namespace {

void pushKey(SDL_Keycode k, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = k;
    ev.key.keysym.scancode = SDL_GetScancodeFromKey(k);
    // The event is only queued here; the client sees it at the next pumpEvents().
    SDL_PushEvent(&ev);
}

void pushFinger(SDL_EventType type, SDL_FingerID id, float x, float y) {
    SDL_Event ev{};
    ev.type = type;
    ev.tfinger.touchId = 1;
    ev.tfinger.fingerId = id;
    // SDL gives finger positions as fractions of the window, so 640 becomes 0.5. The divisors are
    // the fixture's default window size and must change along with it.
    ev.tfinger.x = x / 1280.0f;
    ev.tfinger.y = y / 720.0f;
    SDL_PushEvent(&ev);
}

void pushMotion(float x, float y) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = static_cast<int>(x);
    ev.motion.y = static_cast<int>(y);
    SDL_PushEvent(&ev);
}

// Ends with the engine started, the mission note confirmed and the fade gone, so that a test can
// drive as soon as the script returns.
const std::string kToNightLevel = kToMainMenu + R"(
click Canvas/MainScreen/Play
click Canvas/Garage/Select
click Canvas/ModeSelection/Night
click Canvas/LevelPanel/NightLevels/Level0
wait-until scene "Night Parking Lot" within 30s
wait-until shown Canvas/DrivingUI/StartEngine within 60s
click Canvas/DrivingUI/StartEngine
wait-until shown Canvas/DrivingUI/Controls within 10s
click Canvas/Mission/Ok
wait-until hidden Canvas/Fade within 5s
)";

class InputTest : public ClientTest {
protected:
    // Frames as the window runs them: events first, then the step.
    void frames(int n) {
        // Events pushed before the call are delivered ahead of its first step, so a press and what
        // it causes can be checked after a frame or two.
        for (int i = 0; i < n; ++i) {
            win.pumpEvents();
            engine.step(1.0 / 60.0);
        }
    }
};

TEST_F(InputTest, ClickingAButtonRunsItsBindingAndAPressedButtonLooksPressed) {
    ASSERT_TRUE(engine.openScene(0));
    play(R"(
set key RateUs = 1
set key InAppPenals = 1
wait-until text Canvas/Prompt "Click to continue" within 30s
)");
    // A click anywhere leaves the splash.
    picture();
    pushMouse(640, 360, true);
    frames(1);
    pushMouse(640, 360, false);
    play("wait-until scene MainMenu within 30s\nwait-until hidden Canvas/StartCover within 30s");
    // Drawing comes before rectOf() here and in the other tests, so the rectangle belongs to the
    // scene now on screen.
    picture();
    client::Rect close = rectOf("DailyRewards/Window/CloseWindow");
    ASSERT_GT(close.w, 0);
    pushMouse(close.cx(), close.cy(), true);
    // Press and release arrive in the same frame here, unlike the splash click above, and must
    // still count as a click.
    pushMouse(close.cx(), close.cy(), false);
    frames(2);
    play("expect hidden DailyRewards/Window");

    picture();
    client::Rect playRect = rectOf("Canvas/MainScreen/Play");
    pushMouse(playRect.cx(), playRect.cy(), true);
    frames(1);
    Picture held = picture();
    EXPECT_GT(held.share(playRect, 209, 140, 5, 30), 0.3) << "held down, the button darkens";
    // The press alone has not opened the garage; a button acts on release.
    play("expect hidden Canvas/Garage");
    // Released elsewhere, a press is no click.
    pushMouse(5, 700, false);
    frames(2);
    play("expect hidden Canvas/Garage");
    // A proper click on the same button shows that the abandoned press left nothing stuck.
    pushMouse(playRect.cx(), playRect.cy(), true);
    pushMouse(playRect.cx(), playRect.cy(), false);
    frames(2);
    play("expect shown Canvas/Garage");
}

TEST_F(InputTest, HeldKeysDriveTheBusAndSteerIt) {
    ASSERT_TRUE(engine.openScene(0));
    play(kToNightLevel);
    auto* v = engine.findComponent<eng::VehicleController>();
    ASSERT_NE(v, nullptr);
    eng::Node& bus = v->node();
    // Position and direction are copied before the bus moves, so the distance is measured against
    // where it first pointed.
    const eng::Vec3 start = bus.position();
    const eng::Vec3 ahead = bus.forward();
    pushKey(SDLK_w, true);
    frames(2);
    EXPECT_GT(v->throttle(), 0.5f) << "the key counts from the frame after it went down";
    // With the two frames above this makes 90, or 1.5 s of driving.
    frames(88);
    eng::Vec3 moved = bus.position() - start;
    // The dot product with the starting direction counts only movement forward over the ground;
    // sliding sideways or settling in height adds nothing.
    EXPECT_GT(moved.x * ahead.x + moved.z * ahead.z, 1.0f) << "W drives forward";
    pushKey(SDLK_LEFT, true);
    frames(2);
    EXPECT_LT(v->steer(), -0.5f);
    pushKey(SDLK_LEFT, false);
    // Up and W hold the same engine key: letting one go keeps driving.
    pushKey(SDLK_UP, true);
    // Up went down before W is let go, so at no moment are both keys up.
    pushKey(SDLK_w, false);
    frames(2);
    EXPECT_GT(v->throttle(), 0.5f);
    pushKey(SDLK_UP, false);
    frames(2);
    // Both keys for the throttle are up now, and Left was let go earlier, so both controls must be
    // back at exactly zero.
    EXPECT_EQ(v->throttle(), 0.0f);
    EXPECT_EQ(v->steer(), 0.0f);
    // R drives backwards.
    pushKey(SDLK_r, true);
    frames(2);
    EXPECT_TRUE(v->reverse());
    pushKey(SDLK_r, false);
    frames(2);
    EXPECT_EQ(v->throttle(), 0.0f);
}

TEST_F(InputTest, TwoFingersHoldTheSteeringAndThePedalAtOnce) {
    ASSERT_TRUE(engine.openScene(0));
    play(kToNightLevel);
    auto* v = engine.findComponent<eng::VehicleController>();
    ASSERT_NE(v, nullptr);
    picture();
    client::Rect left = rectOf("Canvas/DrivingUI/Controls/SteerLeft");
    client::Rect go = rectOf("Canvas/DrivingUI/Controls/Accelerator");
    // Makes sure the point really hits the steering button and nothing lies over it, so a failure
    // below is about the fingers and not the layout.
    EXPECT_EQ(win.canvas().elementAt(left.cx(), left.cy()), engine.findByPath("Canvas/DrivingUI/Controls/SteerLeft"));
    pushFinger(SDL_FINGERDOWN, 11, left.cx(), left.cy());
    frames(1);
    // The second finger lands a frame later under its own id, and the first one must keep its
    // hold.
    pushFinger(SDL_FINGERDOWN, 12, go.cx(), go.cy());
    frames(2);
    EXPECT_LT(v->steer(), -0.5f);
    EXPECT_GT(v->throttle(), 0.5f);
    EXPECT_EQ(engine.input().touchCount(), 2) << "both fingers reach the engine as touches";
    // Lifting the steering finger keeps the pedal held.
    pushFinger(SDL_FINGERUP, 11, left.cx(), left.cy());
    frames(2);
    EXPECT_EQ(v->steer(), 0.0f);
    EXPECT_GT(v->throttle(), 0.5f);
    pushFinger(SDL_FINGERUP, 12, go.cx(), go.cy());
    frames(3);
    EXPECT_EQ(v->throttle(), 0.0f);
    EXPECT_EQ(engine.input().touchCount(), 0);
}

TEST_F(InputTest, AFlickAcrossTheLevelPagesSnapsToTheNextPage) {
    ASSERT_TRUE(engine.openScene(0));
    play(kToMainMenu + R"(
click Canvas/MainScreen/Play
click Canvas/Garage/Select
click Canvas/ModeSelection/LevelShop
wait 30
)");
    eng::Node* pages = engine.findByPath("Canvas/LevelScreens/Strip/Pages");
    ASSERT_NE(pages, nullptr);
    const float start = pages->get<eng::UiRect>()->anchoredPosition.x;
    picture();
    client::Rect strip = rectOf("Canvas/LevelScreens/Strip");
    // From a spot between the level buttons, 300 px to the left in a few frames.
    const float y = strip.y + strip.h - 20, x0 = strip.cx() + 200;
    pushMouse(x0, y, true);
    frames(1);
    // Six moves of 50 px, one a frame, make the 300 px, and the release below is at the same spot
    // as the last move.
    for (int i = 1; i <= 6; ++i) {
        pushMotion(x0 - 50.0f * static_cast<float>(i), y);
        frames(1);
    }
    EXPECT_LT(pages->get<eng::UiRect>()->anchoredPosition.x, start - 250) << "the content follows the drag";
    pushMouse(x0 - 300, y, false);
    // Two seconds of engine time let the snap finish before the position is read.
    frames(120);
    const float page = pages->get<eng::UiRect>()->anchoredPosition.x;
    EXPECT_NEAR(page, start - 1600, 2) << "one page on, snapped";
    play("expect hidden Canvas/Shop");  // the release over a level button was no click
}

TEST_F(InputTest, APadSteersInProportionAndItsTriggersAreThePedals) {
    ASSERT_TRUE(engine.openScene(0));
    play(kToNightLevel);
    auto* v = engine.findComponent<eng::VehicleController>();
    ASSERT_NE(v, nullptr);
    // The offscreen window never has the focus, and SDL drops a pad's input then.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // A virtual pad with the full set of standard axes and buttons, so no hardware is needed.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    // A virtual pad's triggers read half pressed until set: released is the bottom of the range.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    frames(2);  // the pad arrives
    // The stick is pushed 0.6 to the left and -0.5 is expected. A dead zone of 0.2 with the rest
    // stretched to the full range gives just that: (0.6 - 0.2) / (1 - 0.2) = 0.5.
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(-0.6f * 32767)), 0)
        << SDL_GetError();
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);

    frames(3);
    EXPECT_NEAR(v->steer(), -0.5f, 0.02f) << "past the dead zone, in proportion";
    EXPECT_GT(v->throttle(), 0.5f);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 0);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    frames(3);
    EXPECT_EQ(v->steer(), 0.0f) << "the stick let go";
    EXPECT_EQ(v->throttle(), 0.0f);
    EXPECT_TRUE(v->handbrake()) << "the left trigger brakes, as Space does";
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    frames(2);
    // The pad belongs to the process and not to this test, so it is closed and detached, and two
    // more frames let the client take in its removal while the window is still open.
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    frames(2);
}

}  // namespace
}  // namespace clienttest

namespace clienttest {
namespace {

TEST_F(InputTest, AScrollViewLetGoOfWithSpeedGlidesOnWithinItsContent) {
    eng::UiScrollView* sv = nullptr;
    eng::UiRect* content = nullptr;
    engine.openScene("scroll", [&](eng::Engine& e) {
        eng::Node* canvas = e.createNode("Canvas");
        // The canvas is 1920 by 1080 in a window of 1280 by 720, so one window pixel is 1.5 canvas
        // units.
        canvas->add<eng::UiRect>([](eng::UiRect& r) { r.size = {1920, 1080}; });
        canvas->add<eng::Canvas>();
        eng::Node* view = e.createNode("View");
        view->setParent(canvas);
        view->add<eng::UiRect>([](eng::UiRect& r) { r.size = {600, 300}; });
        eng::Node* c = e.createNode("Content");
        c->setParent(view);
        // The content must exist before the scroll view below, whose setup stores this pointer. It
        // is 1200 units wider than the view, which leaves 600 of travel to each side of the
        // middle.
        content = c->add<eng::UiRect>([](eng::UiRect& r) { r.size = {1800, 300}; });
        sv = view->add<eng::UiScrollView>([&](eng::UiScrollView& s) { s.content = content; });
    });
    frames(1);
    picture();
    // A quick drag to the left from the middle: 30 px a frame.
    pushMouse(640, 360, true);
    frames(1);
    for (int i = 1; i <= 5; ++i) {
        pushMotion(640.0f - 30.0f * static_cast<float>(i), 360);
        frames(1);
        // Real time has to pass as well as engine time, so that the drag has a believable speed by
        // either clock.
        SDL_Delay(16);
    }
    pushMouse(490, 360, false);
    frames(1);
    const float released = content->anchoredPosition.x;
    // Five moves of 30 px are 150 px or 225 units; the bound of -215 allows 10 units of slack.
    EXPECT_LT(released, -150 * 1080.0f / 720 + 10) << "the content followed the pointer";
    const float speed = sv->velocity.x;
    // 45 units in a 1/60 s frame are 2700 units a second, so the bound leaves a wide margin.
    EXPECT_LT(speed, -1000);
    for (int i = 0; i < 10; ++i) {
        SDL_Delay(16);
        frames(1);
    }
    EXPECT_LT(content->anchoredPosition.x, released - 20) << "it glides on after the release";
    for (int i = 0; i < 100; ++i) {
        SDL_Delay(10);
        frames(1);
    }
    // 600 is half of the 1200 units by which the content is wider than the view.
    EXPECT_GE(content->anchoredPosition.x, -600.0f) << "and never past the end of its content";
    // Both speeds are negative, so greater means slower: from -2700 the speed must have come up
    // above -540.
    EXPECT_GT(sv->velocity.x, speed * 0.2f) << "slowing down";
}

}  // namespace
}  // namespace clienttest
