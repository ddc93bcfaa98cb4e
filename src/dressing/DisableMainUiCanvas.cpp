/*
 * Acts only at the moment of showing; hiding this object does not bring the canvas back.
 */
#include "dressing/DisableMainUiCanvas.h"

#include "engine/engine.h"
#include "engine/registry.h"

namespace game {

void DisableMainUiCanvas::onShow() { eng::hide(MainUiCanvas, "DisableMainUiCanvas.MainUiCanvas"); }

REGISTER_COMPONENT(DisableMainUiCanvas) { t.field("MainUiCanvas", &DisableMainUiCanvas::MainUiCanvas); }

}  // namespace game
