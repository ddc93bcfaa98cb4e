/*
 * Unlocks level buttons once, at start-up, from flags in the store. Each entry of kButtons is a
 * pointer to a member, so one loop can go through nineteen separately named fields and build the
 * matching store key from the index. A set flag makes the button clickable and hides its first
 * child; nothing here locks a button again, so the scene has to supply the locked look.
 */
#include "frontend/LevelHandlerLock.h"

#include <array>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "store/store.h"
#include "engine/ui.h"

namespace game {

namespace {
using Field = eng::Ref<eng::UiButton> LevelHandlerLock::*;
// Buttons in level order, from level 2.
constexpr std::array<Field, 19> kButtons = {
    &LevelHandlerLock::level2,  &LevelHandlerLock::level3,  &LevelHandlerLock::level4,  &LevelHandlerLock::level5,
    &LevelHandlerLock::level6,  &LevelHandlerLock::level7,  &LevelHandlerLock::level8,  &LevelHandlerLock::level9,
    &LevelHandlerLock::level10, &LevelHandlerLock::level11, &LevelHandlerLock::level12, &LevelHandlerLock::level13,
    &LevelHandlerLock::level14, &LevelHandlerLock::level15, &LevelHandlerLock::level16, &LevelHandlerLock::level17,
    &LevelHandlerLock::level18, &LevelHandlerLock::level19, &LevelHandlerLock::level20,
};
}  // namespace

void LevelHandlerLock::onFirstFrame() {
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        // Index 0 stands for level 2, so index 18 gives level 20 and the key "Level_unlock20";
        // reordering kButtons would open the wrong button.
        const int level = static_cast<int>(i) + 2;
        // The match is exact: "t" or "1" leaves the button as it is.
        if (eng::store().readString("Level_unlock" + std::to_string(level)) != "T") continue;
        const std::string what = "LevelHandlerLock.level" + std::to_string(level);
        // Looked up after the flag test, so an unassigned button matters only for an unlocked
        // level; the remaining levels still get their turn.
        eng::UiButton* button = eng::need(this->*kButtons[i], what.c_str());
        if (!button) continue;
        button->interactable = true;
        // The button is already usable here, so a missing picture costs only a log entry.
        if (eng::Node* lock = button->node().child(0))
            lock->hide();
        else
            eng::Log::error(what + " has no lock picture at child 0");
    }
}

REGISTER_COMPONENT(LevelHandlerLock) {
    t.field("level2", &LevelHandlerLock::level2);
    t.field("level3", &LevelHandlerLock::level3);
    t.field("level4", &LevelHandlerLock::level4);
    t.field("level5", &LevelHandlerLock::level5);
    t.field("level6", &LevelHandlerLock::level6);
    t.field("level7", &LevelHandlerLock::level7);
    t.field("level8", &LevelHandlerLock::level8);
    t.field("level9", &LevelHandlerLock::level9);
    t.field("level10", &LevelHandlerLock::level10);
    t.field("level11", &LevelHandlerLock::level11);
    t.field("level12", &LevelHandlerLock::level12);
    t.field("level13", &LevelHandlerLock::level13);
    t.field("level14", &LevelHandlerLock::level14);
    t.field("level15", &LevelHandlerLock::level15);
    t.field("level16", &LevelHandlerLock::level16);
    t.field("level17", &LevelHandlerLock::level17);
    t.field("level18", &LevelHandlerLock::level18);
    t.field("level19", &LevelHandlerLock::level19);
    t.field("level20", &LevelHandlerLock::level20);
}

}  // namespace game
