/*
 * Animates a loading bar on a timer and opens the next scene when it is full. LoadingProcessCall()
 * shows one percent and schedules itself again by its registered name, while onFrame() watches the
 * bar's value, not the counter.
 */
#include "progress/LoadingProgress.h"

#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

void LoadingProgress::onCreate() {
    percentText_ = get<eng::UiText>();
    callLater("LoadingProcessCall", FunWait);
}

void LoadingProgress::LoadingProcessCall() {
    // Ends the chain of calls. With PeakValue below 100 these calls never fill the bar, so they do
    // not trigger the scene load.
    if (static_cast<float>(loop) > PeakValue) return;
    if (auto* text = eng::need(percentText_, "LoadingProgress text")) text->setText(std::to_string(loop) + "%");
    if (auto* bar = eng::need(LoadingLine, "LoadingProgress.LoadingLine"))
        bar->setValue(static_cast<float>(loop) / 100.0f);
    ++loop;
    callLater("LoadingProcessCall", 0.05);
}

void LoadingProgress::onFrame() {
    auto* bar = LoadingLine.get();
    // Exact comparison works because 100 / 100.0f is exactly 1.
    if (bar && bar->value() == 1.0f) {
        eng::engine().loadScene(nextScene);
        remove();  // so that the load is requested once
    }
}

void LoadingProgress::onHide() {
    if (auto* text = percentText_.get()) text->setText("Scene Loaded");
    setEnabled(false);
}

REGISTER_COMPONENT(LoadingProgress) {
    t.field("PeakValue", &LoadingProgress::PeakValue);
    t.field("FunWait", &LoadingProgress::FunWait);
    t.field("LoadingLine", &LoadingProgress::LoadingLine);
    t.field("nextScene", &LoadingProgress::nextScene);
    t.field("loop", &LoadingProgress::loop);
    t.op("LoadingProcessCall", &LoadingProgress::LoadingProcessCall);
}

}  // namespace game
