/*
 * Showing the object starts one routine that steps through the lamp phases and ends by hiding the
 * object, so showing it again replays the sequence. A run takes 4.5 s, and the controls are hidden
 * for the last 3.5 of them.
 */
#include "gameplay/Traffic_Signal_Wait.h"

#include "engine/engine.h"
#include "engine/registry.h"

namespace game {

void Traffic_Signal_Wait::onShow() { startRoutine(Signal()); }

// Writes all four lamps on every call, so none stays lit from the previous phase.
void Traffic_Signal_Wait::lamps(bool red, bool yellow, bool green) {
    eng::setShown(RedLight1, red, "Traffic_Signal_Wait.RedLight1");
    eng::setShown(RedLight2, red, "Traffic_Signal_Wait.RedLight2");
    eng::setShown(YellowLight, yellow, "Traffic_Signal_Wait.YellowLight");
    eng::setShown(GreenLight, green, "Traffic_Signal_Wait.GreenLight");
}

eng::Routine Traffic_Signal_Wait::Signal() {
    // During this first second lamps and controls stay as they were.
    co_await eng::WaitRealSeconds{1};
    lamps(true, false, false);
    eng::hide(All_Controls, "Traffic_Signal_Wait.All_Controls");
    co_await eng::WaitRealSeconds{1};
    lamps(false, true, false);
    co_await eng::WaitRealSeconds{1};
    lamps(false, false, true);
    co_await eng::WaitRealSeconds{1.5};
    // Must come before the hide below, which ends the routine.
    eng::show(All_Controls, "Traffic_Signal_Wait.All_Controls");
    node().hide();  // ends this routine
}

REGISTER_COMPONENT(Traffic_Signal_Wait) {
    t.field("All_Controls", &Traffic_Signal_Wait::All_Controls);
    t.field("RedLight1", &Traffic_Signal_Wait::RedLight1);
    t.field("RedLight2", &Traffic_Signal_Wait::RedLight2);
    t.field("YellowLight", &Traffic_Signal_Wait::YellowLight);
    t.field("GreenLight", &Traffic_Signal_Wait::GreenLight);
}

}  // namespace game
