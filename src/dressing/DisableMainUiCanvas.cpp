#include "dressing/DisableMainUiCanvas.h"

#include "platform/engine.h"
#include "platform/registry.h"

namespace game {

void DisableMainUiCanvas::onShow() { eng::hide(MainUiCanvas, "DisableMainUiCanvas.MainUiCanvas"); }

REGISTER_COMPONENT(DisableMainUiCanvas) { t.field("MainUiCanvas", &DisableMainUiCanvas::MainUiCanvas); }

}  // namespace game
