#include "progress/SplashScript.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

void SplashScript::onCreate() { eng::engine().setTimeScale(1); }

void SplashScript::onFirstFrame() { callLater("MyFun", TimeToLoadScene); }

void SplashScript::MyFun() { startRoutine(MyFun2()); }

eng::Routine SplashScript::MyFun2() {
    co_await eng::WaitFrame{};
    std::shared_ptr<eng::BackgroundLoad> load = eng::engine().loadSceneInBackground("Main Menu");
    if (!load) co_return;  // not in the scene list; the engine has logged it
    bool reported = false;
    // The engine holds the load at 0.9 until activation is allowed; the switch
    // to the new scene ends this routine with the splash.
    while (!load->done) {
        if (load->progress >= 0.9f) {
            if (auto* text = m_Text.get())
                text->setText("Click to continue");
            else if (!reported)
                eng::logMissing("SplashScript.m_Text"), reported = true;
            if (eng::engine().input().primaryWentDown()) load->allowActivation = true;
        }
        co_await eng::WaitFrame{};
    }
}

REGISTER_COMPONENT(SplashScript) {
    t.field("TimeToLoadScene", &SplashScript::TimeToLoadScene);
    t.field("m_Text", &SplashScript::m_Text);
    t.op("MyFun", &SplashScript::MyFun);
}

}  // namespace game
