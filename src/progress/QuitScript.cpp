/*
 * Keeps the `quit` node hidden until Escape goes down, then leaves the choice to two handlers:
 * NoClick hides the node again, YesClick ends the application. Escape only shows it.
 */
#include "progress/QuitScript.h"

#include "engine/engine.h"
#include "engine/registry.h"

namespace game {

void QuitScript::onFirstFrame() { eng::hide(quit, "QuitScript.quit"); }

void QuitScript::onFrame() {
    if (eng::engine().input().keyWentDown(eng::Key::Escape)) eng::show(quit, "QuitScript.quit");
}

void QuitScript::NoClick() { eng::hide(quit, "QuitScript.quit"); }

void QuitScript::YesClick() { eng::engine().app().quit(); }

REGISTER_COMPONENT(QuitScript) {
    t.field("quit", &QuitScript::quit);
    t.op("NoClick", &QuitScript::NoClick);
    t.op("YesClick", &QuitScript::YesClick);
}

}  // namespace game
