/*
 * Moves a panel by keeping its current place in startingPosition and its target in
 * anchoredPosition. Each showing shifts the current place off-screen and clears flag, which holds
 * the panel there until Delay sets it. From then on onFrame blends the current place towards the
 * target and writes it to the rectangle.
 */
#include "frontend/UI_SlideIn.h"

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/registry.h"

namespace game {

namespace {
// target·w + current·(1 − w), w = 3s² − 2s³ with s kept within 0..1.
float smoothBlend(float current, float target, float s) {
    // With s at 0.5 the weight is 0.5; with 0.1 it is 0.01 * 2.8 = 0.028. A weight of 0 leaves the
    // value where it is, and 1 jumps straight to the target.
    s = eng::clamp01(s);
    const float w = s * s * (3 - 2 * s);
    return target * w + current * (1 - w);
}
}  // namespace

void UI_SlideIn::onCreate() {
    rectObject = get<eng::UiRect>();
    if (eng::UiRect* r = eng::need(rectObject, "UI_SlideIn rectangle")) {
        startingPosition = r->anchoredPosition;
        anchoredPosition = r->anchoredPosition;
    }
}

void UI_SlideIn::onShow() {
    OpenWindow();
    // Cleared before the wait, as flag may still be set from the last showing and the panel would
    // start gliding at once.
    flag = false;
    startRoutine(Delay());
}

void UI_SlideIn::OpenWindow() {
    const eng::App& app = eng::engine().app();
    const auto w = static_cast<float>(app.screenWidth());
    const auto h = static_cast<float>(app.screenHeight());
    // On a 1920 by 1080 screen, a panel at 0, 0 goes to y -1080 from the bottom, or to x -9600
    // from the left.
    switch (slideType) {
        case SlideType::FromBottom:
            startingPosition.y -= h;
            break;
        case SlideType::FromTop:
            startingPosition.y += h;
            break;
        case SlideType::FromLeft:
            startingPosition.x -= 5 * w;
            break;
        case SlideType::FromRight:
            startingPosition.x += 5 * w;
            break;
        default:
            break;
    }
    if (eng::UiRect* r = eng::need(rectObject, "UI_SlideIn.rectObject")) r->anchoredPosition = startingPosition;
}

// The raised target is kept: the next opening slides back up to it.
void UI_SlideIn::CloseWindow() { anchoredPosition.y = static_cast<float>(eng::engine().app().screenHeight()) * 1.25f; }

eng::Routine UI_SlideIn::Delay() {
    co_await eng::WaitSeconds{delayTime};
    flag = true;
    if (auto* audio = get<eng::AudioSource>()) audio->play();
}

void UI_SlideIn::onFrame() {
    if (!flag) return;
    eng::UiRect* r = rectObject.get();
    if (!r) return;  // reported when the window opened
    switch (slideType) {
        case SlideType::FromLeft:
        case SlideType::FromRight:
            // The result feeds the next frame's blend, so the steps shrink as the panel nears its
            // target. Only the axis of the slide is changed.
            startingPosition.x = smoothBlend(startingPosition.x, anchoredPosition.x, smooth);
            break;
        case SlideType::FromBottom:
        case SlideType::FromTop:
            startingPosition.y = smoothBlend(startingPosition.y, anchoredPosition.y, smooth);
            break;
        default:
            break;
    }
    r->anchoredPosition = startingPosition;
}

REGISTER_COMPONENT(UI_SlideIn) {
    t.field("slideType", &UI_SlideIn::slideType);
    t.field("rectObject", &UI_SlideIn::rectObject);
    t.field("anchoredPosition", &UI_SlideIn::anchoredPosition);
    t.field("startingPosition", &UI_SlideIn::startingPosition);
    t.field("smooth", &UI_SlideIn::smooth);
    t.field("delayTime", &UI_SlideIn::delayTime);
    t.field("flag", &UI_SlideIn::flag);
    t.op("OpenWindow", &UI_SlideIn::OpenWindow);
    t.op("CloseWindow", &UI_SlideIn::CloseWindow);
}

}  // namespace game
